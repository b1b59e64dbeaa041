// Fuzzes what the network scan window reads from the network: the input stands for the bytes
// collected during a scan (listed by parseScanReplies into the never-shown window's grid) and for
// the first datagram after a set-address packet (judged), and as a typed address it goes through
// checkIpText. Whatever the bytes, nothing is read outside the received data, every listed row
// is a whole record, and only a record-free "VKM" with 13 in byte 5 counts as a confirmation.
#include "netscan/netzscan.h"
#include "platform/application.h"
#include "platform/testing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();
    // Only created, never shown: showing would scan, and the scan broadcasts.
    Application->CreateForm(FNetzscan);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the received bytes is caught.
    int count = int(std::min<std::size_t>(size, SCAN_BUFFER_SIZE));
    std::vector<std::uint8_t> received(data, data + count);

    int records = 0;
    for (int i = 0; i < count;) {
        auto r = scanRecordAt(received.data(), count, i);
        i += r ? SCAN_RECORD_SIZE : 1;
        records += r ? 1 : 0;
    }

    TFNetzscan& w = *FNetzscan;
    w.StringGrid1->RowCount = SCAN_GRID_ROWS;
    for (int r = 1; r < SCAN_GRID_ROWS; ++r)
        for (int c = 0; c < 4; ++c) w.StringGrid1->SetCell(c, r, "");
    w.nextRow = 1;
    std::copy(received.begin(), received.end(), w.receiveBuffer);
    // Behind the received bytes: whole records, which a parse reading too far would list.
    static const std::uint8_t stale[SCAN_RECORD_SIZE] = {'V', 'K', 'M', 0, 1, 0, 1, 2, 3, 4, 0,
                                                         0,   1,   0,   1, 2, 3, 4, 5, 6, 3, 0};
    for (int i = count; i < SCAN_BUFFER_SIZE; ++i) w.receiveBuffer[i] = stale[(i - count) % SCAN_RECORD_SIZE];
    w.receivedCount = count;
    w.parseScanReplies();
    if (w.nextRow != records + 1 || w.StringGrid1->RowCount != std::max(SCAN_GRID_ROWS, records + 1))
        std::abort();
    for (int row = 1; row <= records; ++row) {
        TScanOctets octets{};
        if (!checkIpText(w.StringGrid1->Cells(1, row), octets)) std::abort();
        if (std::stoi(w.StringGrid1->Cells(0, row)) > 0xFFFF || w.StringGrid1->Cells(3, row).size() != 17)
            std::abort();
    }

    TSetAddressReply judged = judgeSetAddressReply(received.data(), count);
    bool confirms = count >= 6 && std::memcmp(received.data(), "VKM", 3) == 0 && received[5] == 13;
    bool record = scanRecordAt(received.data(), count, 0).has_value();
    if ((judged == TSetAddressReply::Confirmed) != (confirms && !record)) std::abort();
    if ((judged == TSetAddressReply::ScanRecord) != record) std::abort();

    // As typed text: a valid address gives its octets back through the packet.
    TScanOctets octets{};
    String text(received.begin(), received.begin() + std::min(count, 32));
    if (checkIpText(text, octets)) {
        auto packet = setAddressPacket(300, octets);
        if (std::memcmp(packet.data() + 8, octets.data(), 4) != 0 || packet[6] != 1 || packet[7] != 44)
            std::abort();
        if (text.find_first_not_of("0123456789.") != String::npos) std::abort();
    }
    return 0;
}
