// The network scan window against simulated devices. Every test here that opens the window
// broadcasts, so this program runs only in a network namespace of its own
// (private_network.sh), and each test first makes sure it does.
#include "app/program.h"
#include "core/main.h"
#include "netscan/netzscan.h"
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "tests/support/private_network.h"
#include "tests/support/scan_device.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::pumpFor;
using platform::testing::pumpUntil;
using testsupport::ScanBytes;
using testsupport::ScanDevice;
using testsupport::ScanDeviceConfig;
using testsupport::ScanDeviceSimulator;
using Rows = std::vector<std::vector<String>>;

// Number 0x1234 is shown as decimal "4660" in rowA. The MAC address is shown as upper-case hex
// joined by colons.
ScanDevice deviceA() {
    ScanDevice d;
    d.number = 0x1234;
    d.address = {192, 168, 1, 10};
    d.port = 4712;
    d.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    return d;
}
// Edge values: a last octet of 255, port 65535, and number 300, which needs two bytes (0x01 0x2C,
// as in the Set_IP packet checked further down).
ScanDevice deviceB() {
    ScanDevice d;
    d.number = 300;
    d.address = {10, 0, 0, 255};
    d.port = 65535;
    d.mac = {0xFF, 0xEE, 0x01, 0x02, 0x03, 0x04};
    return d;
}
const std::vector<String> rowA = {"4660", "192.168.1.10", "4712", "00:0A:1B:2C:3D:4E"};
const std::vector<String> rowB = {"300", "10.0.0.255", "65535", "FF:EE:01:02:03:04"};
// A grid row with no device; the grid keeps four such rows below its header when fewer devices
// answer.
const std::vector<String> emptyRow = {"", "", "", ""};

class NetScan : public ::testing::Test {
protected:
    // The order matters. The namespace is checked before anything can broadcast, and the recorder
    // is cleared again after start-up because start-up raises its own dialog. scanMessages entries
    // become "T0", "T1", … so each test can see which text index the window shows.
    void SetUp() override {
        // Nothing may leave this machine: the namespace must hold nothing but its loopback.
        std::string foreign = testsupport::foreignInterfaces({});
        ASSERT_EQ(foreign, "") << "not in a private network namespace; refusing to broadcast";
        folder_.emplace("vkm-netscan-");
        DialogRecorder::instance().clear();
        createProgramWindows();
        DialogRecorder::instance().clear(); // the start-up's own message about "language.txt"
        for (int i = 0; i < SCAN_MESSAGE_COUNT; ++i)
            FNetzscan->scanMessages[std::size_t(i)] = "T" + std::to_string(i);
    }
    // The windows are destroyed before the working folder is removed.
    void TearDown() override {
        Application->destroyForms();
        folder_.reset();
    }

    static void open() { Form1->NetzScan1->userClick(); }
    static String status() { return FNetzscan->StatusBar1->SimpleText; }
    // Waits for `bytes` received, then ends the collecting as its timer would.
    static void listDevices(int bytes) {
        // The count must reach `bytes` within 3 s. After 20 ms more it must still equal `bytes`,
        // so no extra byte arrived.
        ASSERT_TRUE(pumpUntil([&] { return FNetzscan->receivedCount >= bytes; }, 3000));
        pumpFor(20); // nothing more may come
        ASSERT_EQ(FNetzscan->receivedCount, bytes);
        // Firing Timer1 ends the collecting at once instead of after SCAN_WINDOW_MS.
        FNetzscan->Timer1->fire();
    }
    static Rows rows() {
        Rows r;
        // Row 0 is the header, so rows are read from 1, each with its four columns.
        for (int row = 1; row < FNetzscan->StringGrid1->RowCount; ++row) {
            r.emplace_back();
            for (int c = 0; c < 4; ++c) r.back().push_back(FNetzscan->StringGrid1->Cells(c, row));
        }
        return r;
    }
    static bool buttonsEnabled() {
        return FNetzscan->FlatButton8->Enabled && FNetzscan->FlatButton2->Enabled &&
               FNetzscan->FlatButton5->Enabled && FNetzscan->FlatButton6->Enabled;
    }
    static std::vector<String> messages() {
        std::vector<String> texts;
        for (const auto& m : DialogRecorder::instance().messages) {
            // Every dialog the window raises must be an information message.
            EXPECT_EQ(m.type, mtInformation);
            texts.push_back(m.text);
        }
        return texts;
    }
    // The user types an address over the IP cell of `row` with "Adresse editieren" down, then
    // releases the button.
    static void typeAddress(int row, const String& text) {
        // The first click presses the button down and the second releases it. The typed address
        // only reaches the cell on release.
        FNetzscan->FlatButton5->userClick();
        ASSERT_TRUE(FNetzscan->FlatButton5->Down);
        ASSERT_TRUE(FNetzscan->StringGrid1->userSelectCell(1, row));
        ASSERT_TRUE(FNetzscan->StringGrid1->userEditCell(text));
        FNetzscan->FlatButton5->userClick();
        ASSERT_FALSE(FNetzscan->FlatButton5->Down);
    }

private:
    std::optional<testsupport::WorkingFolder> folder_;
};

// Opening the window starts a scan at once. While it runs the label shows and all four action
// buttons are disabled, and both timers run until an answer or the end.
TEST_F(NetScan, TheMenuShowsTheWindowBesideTheMainWindowAndScansAtOnce) {
    ScanDeviceSimulator devices({.silent = true});
    ASSERT_TRUE(devices.ok());
    open();
    EXPECT_TRUE(FNetzscan->Visible);
    EXPECT_FALSE(FNetzscan->isModal());
    std::vector<String> header;
    for (int c = 0; c < 4; ++c) header.push_back(FNetzscan->StringGrid1->Cells(c, 0));
    EXPECT_EQ(header, (std::vector<String>{"T0", "T1", "T2", "T3"}));
    EXPECT_TRUE(FNetzscan->Label1->Visible);
    EXPECT_FALSE(FNetzscan->FlatButton8->Enabled || FNetzscan->FlatButton2->Enabled ||
                 FNetzscan->FlatButton5->Enabled || FNetzscan->FlatButton6->Enabled);
    EXPECT_TRUE(FNetzscan->Timer1->running() && FNetzscan->Timer2->running());
    ASSERT_TRUE(pumpUntil([&] { return devices.probes() == 1; }, 3000)); // "Call_VKM", 8 bytes

    // "Schließen" ends the scan and closes the socket; showing the window again scans again.
    FNetzscan->FlatButton1->userClick();
    EXPECT_FALSE(FNetzscan->Visible);
    EXPECT_FALSE(FNetzscan->Label1->Visible);
    EXPECT_FALSE(FNetzscan->Timer1->running() || FNetzscan->Timer2->running());
    EXPECT_FALSE(FNetzscan->scanPending || FNetzscan->setAddressPending);
    EXPECT_EQ(FNetzscan->WSocket1->State(), wsClosed);
    // Showing the window again sends a second probe to the simulated devices.
    open();
    EXPECT_TRUE(pumpUntil([&] { return devices.probes() == 2; }, 3000));
}

// Each record is 22 bytes. Two records make 44. Six stray bytes make 50, and those bytes must not
// shift the records. Three records make 66, yet the one whose byte 20 is 4 gives no row. Six
// devices make 132 and grow the grid from its header plus four rows to seven rows.
TEST_F(NetScan, RepliesGiveOneRowPerDeviceHoweverTheyArrive) {
    ScanDevice otherKind = deviceB();
    otherKind.kind = 4;
    struct {
        const char* what;
        ScanDeviceConfig config;
        int bytes;
        Rows expected;
    } cases[] = {
        {"two devices in one datagram",
         {.devices = {deviceA(), deviceB()}, .oneDatagram = true},
         44,
         {rowA, rowB, emptyRow, emptyRow}},
        {"two devices in two datagrams",
         {.devices = {deviceA(), deviceB()}},
         44,
         {rowA, rowB, emptyRow, emptyRow}},
        {"stray bytes before the records",
         {.devices = {deviceA(), deviceB()}, .oneDatagram = true, .strayBytes = {'V', 'K', 'M', 3, 0, 'V'}},
         50,
         {rowA, rowB, emptyRow, emptyRow}},
        {"a record whose byte 20 is not 3",
         {.devices = {deviceA(), otherKind, deviceB()}, .oneDatagram = true},
         66,
         {rowA, rowB, emptyRow, emptyRow}},
        {"six devices grow the grid to 7 rows",
         {.devices = {deviceA(), deviceB(), deviceA(), deviceB(), deviceA(), deviceB()}},
         132,
         {rowA, rowB, rowA, rowB, rowA, rowB}},
    };
    open();
    // Each case gets its own simulator. Firing Timer1 ends the previous scan, and FlatButton8
    // starts a new one. A completed listing shows text 6 and enables the buttons again.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanDeviceSimulator devices(c.config);
        ASSERT_TRUE(devices.ok());
        FNetzscan->Timer1->fire(); // the previous scan ends
        FNetzscan->FlatButton8->userClick();
        listDevices(c.bytes);
        EXPECT_EQ(rows(), c.expected);
        EXPECT_EQ(status(), "T6");
        EXPECT_FALSE(FNetzscan->Label1->Visible);
        EXPECT_TRUE(buttonsEnabled());
    }
    // A new scan empties the list and shrinks the grid back to five rows.
    ScanDeviceSimulator silence({.silent = true});
    // With no device answering, starting a new scan must clear the grid and the status at once.
    FNetzscan->FlatButton8->userClick();
    EXPECT_EQ(rows(), (Rows{emptyRow, emptyRow, emptyRow, emptyRow}));
    EXPECT_EQ(status(), "");
}

// With no answer, Timer2 ends the scan after SCAN_NO_REPLY_MS with text 12. The 50 ms margin
// allows for timer granularity.
TEST_F(NetScan, NobodyAnsweringEndsTheScanWithTextTwelveAfterTwoSeconds) {
    ScanDeviceSimulator devices({.silent = true});
    auto start = std::chrono::steady_clock::now();
    open();
    ASSERT_TRUE(pumpUntil([] { return status() == "T12"; }, 4000));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, SCAN_NO_REPLY_MS - 50);
    EXPECT_EQ(devices.probes(), 1);
    EXPECT_FALSE(FNetzscan->Label1->Visible || FNetzscan->Timer1->running() || FNetzscan->scanPending);
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(rows(), (Rows{emptyRow, emptyRow, emptyRow, emptyRow}));
}

// The first 22-byte answer must stop Timer2. The test then pumps until 200 ms past the no-reply
// time, counted from the start, and the list must still be empty. It fills only when Timer1 ends
// the collecting after SCAN_WINDOW_MS.
TEST_F(NetScan, OneAnswerKeepsTheNoReplyEndAwayAndTheListFillsAfterFiveSeconds) {
    ScanDeviceSimulator devices({.devices = {deviceA()}});
    auto start = std::chrono::steady_clock::now();
    open();
    ASSERT_TRUE(pumpUntil([] { return FNetzscan->receivedCount == 22; }, 3000));
    EXPECT_FALSE(FNetzscan->Timer2->running());
    pumpFor(
        SCAN_NO_REPLY_MS + 200 -
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count()));
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(FNetzscan->Label1->Visible);
    EXPECT_EQ(rows()[0], emptyRow);
    ASSERT_TRUE(pumpUntil([] { return !FNetzscan->Label1->Visible; }, SCAN_WINDOW_MS + 1000));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, SCAN_WINDOW_MS - 50);
    EXPECT_EQ(rows()[0], rowA);
    EXPECT_EQ(status(), "T6");
}

TEST_F(NetScan, AFloodListsWhatFitsAndDatagramsNobodyAwaitsAreDropped) {
    {
        // The inner scope ends the flood simulator before the late one starts.
        ScanDeviceSimulator devices({.flood = 1000}); // 22000 bytes
        open();
        // Receiving stops at SCAN_BUFFER_SIZE bytes, giving SCAN_BUFFER_SIZE / 22 rows. The flood
        // numbers start at 1000, so the last listed row holds 1000 + rows − 1.
        listDevices(SCAN_BUFFER_SIZE);
        Rows listed = rows();
        ASSERT_EQ(listed.size(), std::size_t(SCAN_BUFFER_SIZE / 22));
        EXPECT_EQ(listed.back()[0], std::to_string(1000 + SCAN_BUFFER_SIZE / 22 - 1));
    }
    // The no-reply end comes before the answer is read: the answer is read and dropped.
    ScanDeviceSimulator late({.devices = {deviceA()}});
    FNetzscan->FlatButton8->userClick();
    // Timer2 fires before the answer is read. The answer that arrives afterwards must be read and
    // dropped: the count stays 0 and the status stays text 12.
    FNetzscan->Timer2->fire();
    ASSERT_TRUE(pumpUntil([&] { return late.answers() == 1; }, 3000));
    pumpFor(100);
    EXPECT_EQ(FNetzscan->receivedCount, 0);
    EXPECT_EQ(status(), "T12");
}

// A cell is editable only with FlatButton5 down and only in column 1. The typed text is shown in
// the cell only once the button is released. The release also leaves the row selected.
TEST_F(NetScan, OnlyTheAddressOfADeviceRowIsEditedAndReleasingTheButtonKeepsIt) {
    ScanDeviceSimulator devices({.devices = {deviceA()}});
    open();
    listDevices(22);
    TStringGrid* grid = FNetzscan->StringGrid1;
    // Button up: nothing is edited.
    ASSERT_TRUE(grid->userSelectCell(1, 1));
    EXPECT_FALSE(grid->userEditCell("1.1.1.1"));
    FNetzscan->FlatButton5->userClick();
    for (int col : {0, 2, 3}) {
        ASSERT_TRUE(grid->userSelectCell(col, 1));
        EXPECT_FALSE(grid->userEditCell("1.1.1.1")) << "column " << col;
    }
    ASSERT_TRUE(grid->userSelectCell(1, 1));
    ASSERT_TRUE(grid->userEditCell("10.9.8.7"));
    EXPECT_EQ(grid->Cells(1, 1), "192.168.1.10"); // still being typed
    FNetzscan->FlatButton5->userClick();
    EXPECT_FALSE(grid->editing());
    EXPECT_EQ(grid->Cells(1, 1), "10.9.8.7");
    EXPECT_EQ(grid->Row, 1);
    EXPECT_EQ(FNetzscan->selectedRow, 1);
}

// The checks run in this order: no selection gives text 7, an empty row gives 8, a bad address
// gives 9, a bad device number gives 10. The first case must run before any cell has been
// selected. Only row 1 holds a device, so row 2 is empty.
TEST_F(NetScan, SendingANewAddressChecksTheRowInOrderAndSendsNothingOnAFault) {
    ScanDeviceSimulator devices({.devices = {deviceB()}, .setAddressReplies = {testsupport::confirmation()}});
    open();
    listDevices(22);
    struct {
        const char* what;
        int row;        // -1: no cell selected yet
        String number;  // column 0
        String address; // column 1
        String message;
    } cases[] = {
        {"no row selected", -1, "300", "10.0.0.255", "T7"},
        {"a row without an address", 2, "", "", "T8"},
        {"an octet of 256", 1, "300", "10.0.0.256", "T9"},
        {"only three octets", 1, "300", "10.0.0", "T9"},
        {"a device number that is none", 1, "3x", "10.0.0.1", "T10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder::instance().clear();
        if (c.row > 0) {
            FNetzscan->StringGrid1->SetCell(0, 1, c.number);
            FNetzscan->StringGrid1->SetCell(1, 1, c.address);
            ASSERT_TRUE(FNetzscan->StringGrid1->userSelectCell(1, c.row));
        }
        FNetzscan->FlatButton6->userClick();
        EXPECT_EQ(messages(), std::vector<String>{c.message});
        EXPECT_EQ(status(), "");
        EXPECT_FALSE(FNetzscan->setAddressPending); // no reply is awaited for a packet never sent
        EXPECT_FALSE(FNetzscan->Timer2->running());
    }
    // After all the faulty attempts, the simulator must not have received a single Set_IP packet.
    pumpFor(50);
    EXPECT_TRUE(devices.setAddressPackets().empty());
}

// The Set_IP packet is "Set_IP", then the device number 300 as 0x01 0x2C, then the four octets. A
// confirmation shows text 4 and lists the devices again, now with the new address. A refusal shows
// text 5 and leaves the typed address in the grid.
TEST_F(NetScan, TheDevicesReplyDecidesAndAConfirmationListsTheDevicesAgain) {
    ScanDevice lateRecord = deviceB();
    lateRecord.byte5 = 13; // a late answer to the probe that would read as a confirmation
    const ScanBytes late = testsupport::scanRecord(lateRecord);
    struct {
        const char* what;
        std::vector<ScanBytes> replies;
        String status;
        String listedAfterwards;
    } cases[] = {
        {"confirmation", {testsupport::confirmation()}, "T4", "10.1.2.3"},
        {"refusal", {testsupport::refusal()}, "T5", ""},
        {"a late scan record, then a refusal", {late, testsupport::refusal()}, "T5", ""},
        {"a late scan record, then a confirmation", {late, testsupport::confirmation()}, "T4", "10.1.2.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanDeviceSimulator devices(
            {.devices = {deviceB()}, .setAddressReplies = c.replies, .acceptNewAddress = true});
        // The first case opens the window; later cases start a new scan in the window that is
        // already open.
        if (FNetzscan->Visible)
            FNetzscan->FlatButton8->userClick();
        else
            open();
        listDevices(22);
        typeAddress(1, "10.1.2.3");
        FNetzscan->FlatButton6->userClick();
        // Text 11 is shown while the device's reply is awaited.
        EXPECT_EQ(status(), "T11");
        ASSERT_TRUE(pumpUntil([] { return status() == "T4" || status() == "T5"; }, 3000));
        EXPECT_EQ(status(), c.status);
        ASSERT_EQ(devices.setAddressPackets().size(), 1u);
        const ScanBytes packet = {'S', 'e', 't', '_', 'I', 'P', 0x01, 0x2C, 10, 1, 2, 3};
        EXPECT_EQ(devices.setAddressPackets()[0], packet);
        if (c.listedAfterwards.empty()) {
            EXPECT_FALSE(FNetzscan->scanPending);
            EXPECT_EQ(rows()[0][1], "10.1.2.3"); // the list stays as it was
        } else {
            EXPECT_TRUE(FNetzscan->scanPending);
            EXPECT_EQ(rows()[0], emptyRow);
            listDevices(22);
            EXPECT_EQ(rows()[0][1], c.listedAfterwards);
        }
    }
}

// A scan record with byte 5 set to 13 arriving alone must not count as a reply. The wait ends with
// text 12 after the simulator has answered twice: once to the probe and once with this record.
TEST_F(NetScan, ALateScanRecordAloneIsNoReply) {
    ScanDevice lateRecord = deviceB();
    lateRecord.byte5 = 13;
    ScanDeviceSimulator devices(
        {.devices = {deviceB()}, .setAddressReplies = {testsupport::scanRecord(lateRecord)}});
    open();
    listDevices(22);
    ASSERT_TRUE(FNetzscan->StringGrid1->userSelectCell(1, 1));
    FNetzscan->FlatButton6->userClick();
    ASSERT_TRUE(pumpUntil([] { return status() != "T11"; }, 4000));
    EXPECT_EQ(status(), "T12");
    EXPECT_EQ(devices.answers(), 2);
}

// FlatButton2 checks the selection first: none gives text 13, then the empty row 2 gives 8, then
// the three-octet address gives 9. The window stays visible until a valid address closes it and
// its socket.
TEST_F(NetScan, TheHiddenTakeOverChecksTheRowAndCloses) {
    ScanDeviceSimulator devices({.devices = {deviceA()}});
    open();
    listDevices(22);
    FNetzscan->FlatButton2->Click();
    FNetzscan->StringGrid1->SetCell(1, 1, "1.2.3");
    ASSERT_TRUE(FNetzscan->StringGrid1->userSelectCell(1, 2));
    FNetzscan->FlatButton2->Click();
    ASSERT_TRUE(FNetzscan->StringGrid1->userSelectCell(1, 1));
    FNetzscan->FlatButton2->Click();
    EXPECT_EQ(messages(), (std::vector<String>{"T13", "T8", "T9"}));
    EXPECT_TRUE(FNetzscan->Visible);
    FNetzscan->StringGrid1->SetCell(1, 1, "1.2.3.4");
    FNetzscan->FlatButton2->Click();
    EXPECT_FALSE(FNetzscan->Visible);
    EXPECT_EQ(FNetzscan->WSocket1->State(), wsClosed);
}

// Two further namespaces behind veth pairs, one device in each: the probe leaves through both
// interfaces, whatever the default route says, and both devices answer.
TEST_F(NetScan, DevicesBehindTwoInterfacesAreBothListedAndReachedForANewAddress) {
    testsupport::PeerNamespace first(1, SCAN_DEVICE_PROGRAM, 11), second(2, SCAN_DEVICE_PROGRAM, 12);
    ASSERT_EQ(first.error(), "");
    ASSERT_EQ(second.error(), "");
    // The two veth ends leading to the peer namespaces are the only interfaces allowed besides
    // loopback.
    ASSERT_EQ(testsupport::foreignInterfaces({first.localName(), second.localName()}), "");
    open();
    listDevices(44);
    Rows listed = rows();
    std::vector<std::pair<String, String>> found;
    for (const auto& r : listed)
        if (!r[0].empty()) found.emplace_back(r[0], r[1]);
    // Answers can arrive in either order, so the rows are sorted before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<String, String>>{{"11", "10.77.1.2"}, {"12", "10.77.2.2"}}));

    // The device numbered 12 is found in whichever row holds it, and that row gets the new
    // address.
    int row = listed[0][0] == "12" ? 1 : 2;
    typeAddress(row, "10.77.2.9");
    FNetzscan->FlatButton6->userClick();
    ASSERT_TRUE(pumpUntil([] { return status() != "T11"; }, 3000));
    EXPECT_EQ(status(), "T4");
}

} // namespace
