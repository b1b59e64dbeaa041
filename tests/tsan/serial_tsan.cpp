// The serial layer without Qt under ThreadSanitizer: the device's waits, reads and writes from
// several threads, and the serial component's event thread being stopped in every state it can
// be in. Run by scripts/tsan-serial.sh; every scenario is bounded in count and time.
#include "platform/serial_port.h"
#include "platform/thread.h"
#include "serial/Serial.h"
#include "tests/support/serial_port_folder.h"
#include "tests/support/serial_pty.h"
#include "tests/tsan/gui_loop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Each failed CHECK adds one; main prints FAILED and exits with 1 when it is not zero.
int failures = 0;

// Unlike assert, a failed check is printed and counted, and the scenario carries on.
#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond);                    \
            ++failures;                                                                                      \
        }                                                                                                    \
    } while (0)

// 57600 baud, no parity, 8 data bits, 1 stop bit, with the ASCII DC1 and DC3 codes as the XON and
// XOFF characters.
platform::DCB line() {
    platform::DCB dcb;
    platform::buildCommDCB("baud=57600 parity=N data=8 stop=1", dcb);
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

// Each of 200 rounds opens a fresh pty. The reader is joined before close, and the waiter only
// after it, because close is what makes waitCommEvent return false; so close meets a thread still
// waiting but none reading or writing.
void deviceWaitReadAndClose() {
    for (int round = 0; round < 200; ++round) {
        testsupport::PtyPair pty;
        auto device = platform::SerialDevice::open(pty.slavePath());
        CHECK(device && device->setCommState(line()) && device->setCommMask(platform::EV_RXCHAR));
        // CHECK does not stop the scenario, so a failed open returns here before the null device
        // is used.
        if (!device) return;
        std::atomic<int> events{0};
        std::thread waiter([&] {
            uint32_t e;
            while (device->waitCommEvent(e))
                if (e) ++events;
        });
        std::thread reader([&] {
            char buffer[64];
            for (int i = 0; i < 200 && device->isOpen(); ++i) {
                device->read(buffer, sizeof buffer, false);
                uint32_t in, out;
                device->queueCounts(in, out);
                device->write("ack", 3, round % 2 == 0);
            }
        });
        // 20 sends of 3 bytes give the device 60 bytes; the reader's 200 writes of "ack" come to
        // at most 600 bytes, the most receive is asked for.
        for (int i = 0; i < 20; ++i) pty.send("abc");
        pty.receive(600, 50ms);
        // Every third round changes the mask while the waiter waits, and every fifth removes the
        // pty; round 0 does both.
        if (round % 3 == 0) device->setCommMask(platform::EV_RXCHAR | platform::EV_TXEMPTY);
        if (round % 5 == 0) pty.vanish(); // a hang-up while both threads use the device
        reader.join();
        device->close();
        waiter.join();
    }
}

void componentStopsInEveryState() {
    testsupport::PortFolder ports;
    testsupport::PtyPair pty;
    ports.link(3, pty.slavePath());
    ports.rescan();
    auto serial = std::make_unique<TSerial>(nullptr);
    serial->COMPort = 3;
    serial->SyncEventHandling = true;
    std::atomic<long> received{0};
    serial->OnRxChar = [&](TObject*) {
        char buffer[2048];
        // Reads no more than the queue holds and no more than the 2048-byte buffer.
        received += serial->readBuffer(buffer, std::min(serial->inQueueCount(), int(sizeof buffer)));
    };
    {
        testsupport::PtyChatter chatter(pty);
        for (int i = 0; i < 1000; ++i) {
            // 1000 open and close cycles while the chatter sends; pumping 0, 1 or 2 ms in turn
            // means some closes come before any posted handler ran.
            serial->Active = true;
            CHECK(serial->Active);
            tsan::pumpFor(i % 3);
            serial->Active = false;
        }
    }
    CHECK(received > 0);

    // The handler closes its own port; later the component is freed inside its handler.
    int calls = 0;
    serial->OnRxChar = [&](TObject*) {
        ++calls;
        serial->Active = false;
    };
    serial->Active = true;
    pty.send("x");
    CHECK(tsan::pumpUntil([&] { return calls == 1; }, 2000));
    // The handler destroys the component that called it; pumpUntil holds until the unique_ptr is
    // empty.
    serial->OnRxChar = [&](TObject*) { serial.reset(); };
    serial->Active = true;
    pty.send("y");
    CHECK(tsan::pumpUntil([&] { return !serial; }, 2000));

    // Freed while its thread waits for the GUI thread.
    serial = std::make_unique<TSerial>(nullptr);
    serial->COMPort = 3;
    serial->SyncEventHandling = true;
    bool called = false;
    serial->OnRxChar = [&](TObject*) { called = true; };
    serial->Active = true;
    pty.send("z");
    // 30 ms lets the event thread see "z"; the component is freed before any pumping, so a handler
    // posted meanwhile must not run when pumpFor empties the queue.
    std::this_thread::sleep_for(30ms);
    serial.reset();
    tsan::pumpFor(30);
    CHECK(!called);

    // Handlers on the event thread, freed while one runs.
    serial = std::make_unique<TSerial>(nullptr);
    // No SyncEventHandling on this new component: the handler runs on the event thread, and its 20
    // ms sleep keeps it busy there.
    serial->COMPort = 3;
    std::atomic<int> asyncCalls{0};
    serial->OnRxChar = [&](TObject* sender) {
        std::this_thread::sleep_for(20ms);
        static_cast<TSerial*>(sender)->inQueueCount();
        ++asyncCalls;
    };
    serial->Active = true;
    pty.send("q");
    // Waits up to about 200 ms for a first handler call to get past its sleep before freeing the
    // component.
    for (int i = 0; i < 200 && asyncCalls == 0; ++i) std::this_thread::sleep_for(1ms);
    serial.reset();
    // Freeing must leave no thread of the component running after 3000 ms.
    CHECK(platform::waitForThreads(3000));
}

void componentPortVanishes() {
    testsupport::PortFolder ports;
    for (int round = 0; round < 20; ++round) {
        testsupport::PtyPair pty;
        ports.link(4, pty.slavePath());
        ports.rescan();
        TSerial serial(nullptr);
        serial.COMPort = 4;
        serial.SyncEventHandling = round % 2 == 0;
        serial.OnRxChar = [&](TObject*) {};
        int removed = 0;
        serial.OnCOMRemoved = [&](TObject*) { ++removed; };
        serial.Active = true;
        CHECK(serial.Active);
        pty.send("x");
        pty.vanish();
        // The hang-up must be reported within 2000 ms and leave the component inactive.
        CHECK(tsan::pumpUntil([&] { return removed == 1; }, 2000));
        CHECK(!serial.Active);
    }
    CHECK(platform::waitForThreads(3000));
}

} // namespace

int main() {
    // Installed before any scenario so posts are accepted from the start; dropPending at the end
    // discards calls posted after the last pump.
    tsan::installGuiLoop();
    auto start = Clock::now();
    deviceWaitReadAndClose();
    componentStopsInEveryState();
    componentPortVanishes();
    tsan::dropPending();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("serial layer under ThreadSanitizer: %s (%.1f s)\n", failures ? "FAILED" : "passed", seconds);
    return failures ? 1 : 0;
}
