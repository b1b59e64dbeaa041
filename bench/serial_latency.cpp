// Receive latency of the serial component: from a byte written on the far side of a
// pseudo-terminal to Serial1-style OnRxChar running on the GUI thread, with the GUI thread
// blocked in its event loop as in the program. Also the CPU an open, idle port costs.
//
//   bench_serial_latency [samples]     (default 3000)
#include "platform/application.h"
#include "platform/thread.h"
#include "serial/Serial.h"
#include "tests/support/serial_port_folder.h"
#include "tests/support/serial_pty.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// User plus system CPU time in seconds, summed over all threads of this process.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes p in percent and a copy of the samples, so the caller's order stays untouched. The index
// is the nearest rank: with 3000 samples and p = 99, 0.99 × 2999 + 0.5 gives index 2969, and p =
// 100 gives the last one. The vector must not be empty, which is why main returns before reporting
// when no sample was taken.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

// Shared by the driver thread and OnRxChar on the GUI thread; the mutex guards sent, done and the
// samples. done starts true, so a byte that arrives outside a measurement is not recorded.
struct Probe {
    std::mutex mutex;
    std::condition_variable arrived;
    Clock::time_point sent;
    bool done = true;
    std::vector<double> microseconds;
};

} // namespace

int main(int argc, char** argv) {
    // With no argument, 3000 samples; a given count is raised to at least 10.
    int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 3000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    createApplicationObjects();
    Application->Initialize();

    testsupport::PortFolder ports;
    testsupport::PtyPair pty;
    ports.link(1, pty.slavePath());
    ports.rescan();

    TSerial serial(nullptr);
    serial.COMPort = 1;
    serial.Baudrate = br_057600;
    serial.SyncEventHandling = true;
    serial.ThreadPriority = tpHigher;
    Probe probe;
    serial.OnRxChar = [&](TObject*) {
        // The time is taken before the read, so the figure leaves out the time the read itself
        // takes.
        auto now = Clock::now();
        char buffer[2048];
        // Drains what is queued, up to 2048 bytes, so the next byte starts from an empty queue.
        serial.readBuffer(buffer, std::min(serial.inQueueCount(), int(sizeof buffer)));
        std::lock_guard lock(probe.mutex);
        // Only the first event after a send counts; extra events for the same byte are ignored.
        if (!probe.done) {
            probe.microseconds.push_back(std::chrono::duration<double, std::micro>(now - probe.sent).count());
            probe.done = true;
            probe.arrived.notify_one();
        }
    };
    // Idle CPU of the whole process over 3 s, first with the port closed, then open: the
    // difference is what an open port costs while nothing arrives.
    auto idle = [] {
        double cpu0 = cpuSeconds();
        auto wall0 = Clock::now();
        std::this_thread::sleep_for(3s);
        return std::pair(cpuSeconds() - cpu0, std::chrono::duration<double>(Clock::now() - wall0).count());
    };
    std::pair<double, double> idleClosed, idleOpen;
    std::atomic<bool> opened{false};
    std::thread driver([&] {
        std::this_thread::sleep_for(200ms); // the event loop is running by then
        idleClosed = idle();
        // The port is opened on the GUI thread. opened is atomic because it is written there and
        // read by the driver.
        platform::postToGuiThread([&] {
            serial.Active = true;
            opened = bool(serial.Active);
        });
        // If the posted open has not succeeded within 100 ms, the run counts as failed.
        std::this_thread::sleep_for(100ms);
        if (!opened) {
            std::fprintf(stderr, "could not open the pseudo-terminal as COM1\n");
            platform::postToGuiThread([] { Application->Terminate(); });
            return;
        }
        idleOpen = idle();

        // The fixed seed repeats the same gaps of 0.2 to 2 ms between bytes on every run.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pause(200, 2000); // microseconds between bytes
        for (int i = 0; i < samples; ++i) {
            std::unique_lock lock(probe.mutex);
            // sent and done are set under the lock before the byte goes out. The lock is released
            // for the send so that the handler is never kept waiting on it.
            probe.done = false;
            probe.sent = Clock::now();
            lock.unlock();
            pty.send("\x06");
            lock.lock();
            // On a 2 s timeout the loop stops, and the samples taken so far are still reported.
            if (!probe.arrived.wait_for(lock, 2s, [&] { return probe.done; })) {
                std::fprintf(stderr, "no OnRxChar within 2 s\n");
                break;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
        // Ends Application->Run so that the join below can return.
        platform::postToGuiThread([] { Application->Terminate(); });
    });
    Application->Run();
    driver.join();
    serial.Active = false;

    if (!opened || probe.microseconds.empty()) return 1;
    std::printf(
        "serial receive latency, byte on the pty master -> OnRxChar on the GUI thread (%zu samples)\n",
        probe.microseconds.size());
    std::printf("  median %.1f us   p90 %.1f us   p99 %.1f us   max %.1f us\n",
                percentile(probe.microseconds, 50), percentile(probe.microseconds, 90),
                percentile(probe.microseconds, 99), percentile(probe.microseconds, 100));
    std::printf("idle CPU of the process: port closed %.3f ms in %.2f s, port open %.3f ms in %.2f s "
                "(open port: %+.4f %% of one core)\n",
                idleClosed.first * 1e3, idleClosed.second, idleOpen.first * 1e3, idleOpen.second,
                100.0 * (idleOpen.first / idleOpen.second - idleClosed.first / idleClosed.second));
    return 0;
}
