// Fuzzes the receive side of the device command protocol: the first bytes of an input choose the
// operation state (operation code, threshold, block counter, sub-state, timer, link choice, the
// monitor's pause and the image's flags), the rest is cut into receive events that go to the
// serial receive handler's work (bytes taken from the queue in portions) or, over TCP, straight
// to the shared operation steps. Whatever the bytes and the state, nothing is read or written
// outside a buffer, and the block counter of a transfer stays within its transfer.
#include "app/program.h"
#include "core/device_image.h"
#include "core/main.h"
#include "core/protocol.h"
#include "dialogs/monitor.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads the input from its front; past its end every read gives 0.
struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::size_t left() const { return size - std::min(size, at); }
};

void resetMonitor() {
    Form16->ListView1->ClearItems();
    Form16->ListView1->Tag = 0;
    monitorRowBytes = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();
    createProgramWindows();
    // Serial1 stays closed (port 0): what the steps send goes nowhere. The end of a transfer
    // does not pause.
    Form1->Serial1->COMPort = 0;
    transferEndWaitMs = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    std::uint8_t pick = in.byte(), flags = in.byte(), more = in.byte();
    static const int jobs[] = {
        JOB_IDLE,  JOB_PROGRAM,     JOB_DEVICE_INFO,     JOB_READ_BACK,     JOB_SET_CLOCK, 5,  6,
        JOB_VIDEO, JOB_FONT_UPLOAD, JOB_FIRMWARE_UPLOAD, JOB_FIRMWARE_INFO, JOB_MONITOR,   12, -1};
    deviceJob = jobs[pick % 14];
    static const int thresholds[] = {WAIT_ANY, WAIT_ACK, WAIT_FIRMWARE_INFO, WAIT_BLOCK};
    replyThreshold = (pick & 0x80) ? int(more % 70) - 2 : thresholds[(pick >> 4) & 3];
    // The block counter: mostly where transfers take it, at times anywhere.
    int counter = int(in.byte()) << 8 | in.byte();
    Form1->Timer1->Tag = (flags & 0x01) ? std::int16_t(counter) : counter % 520;
    Form1->Serial1->Tag = (flags >> 1) & 1;
    Form1->Timer1->Enabled = (flags & 0x04) != 0;
    useSerialLink = (flags & 0x08) ? 0 : 1;
    bool tcp = (flags & 0x10) != 0;
    firmwarePages = more % 3;
    Form16->BitBtn2->Tag = (more >> 2) & 1;
    atmVariant = (more >> 3) & 1;
    deviceImage[EXTENDED_POS_FLAG] = (more >> 4) & 1;
    if (flags & 0x20) resetMonitor();
    if (flags & 0x40) std::memset(blockBuffer, 0xA5, sizeof blockBuffer);

    // The rest: events of up to 255 bytes, or one large event that needs several portions.
    while (in.left() > 0) {
        std::size_t n = in.byte();
        if (n == 0 && (flags & 0x80)) n = in.left(); // all that is left, however much
        n = std::min(n, in.left());
        const std::uint8_t* bytes = data + in.at;
        in.at += n;
        if (tcp) {
            try {
                if (int(n) > replyThreshold) Form1->runReplyStep(DeviceLink::Tcp, bytes, int(n));
            } catch (const ESocketException&) {
                // No connection: the send raises, as it does for the user.
            }
        } else {
            std::size_t taken = 0;
            Form1->handleSerialInput(int(n), [&](std::uint8_t* buffer, int count) {
                if (count < 0 || count > RECEIVE_BUFFER_SIZE) __builtin_trap(); // a read beyond the buffer
                int k = int(std::min<std::size_t>(std::size_t(count), n - taken));
                std::memcpy(buffer, bytes + taken, std::size_t(k));
                taken += std::size_t(k);
                return k;
            });
        }
        if (Form16->ListView1->ItemCount() > 64) __builtin_trap();
        if (deviceJob == JOB_MONITOR && Form16->BitBtn2->Tag == 0 && Form16->ListView1->ItemCount() > 0 &&
            (monitorRowBytes < 0 || monitorRowBytes > 15))
            __builtin_trap();
    }

    // Nothing of one input may reach the next one's state: no timer fires later (the
    // information window's delay would open a modal window), no message piles up.
    Form1->Timer1->Enabled = false;
    Form1->Timer2->Enabled = false;
    platform::testing::DialogRecorder::instance().clear();
    if (Form16->ListView1->ItemCount() > 64) resetMonitor();
    return 0;
}
