// The data monitor under a steady stream: the program's own windows, its monitor shown and
// recording, a pseudo-terminal at COM1 fed at a fixed line rate for a fixed time. One line per
// rate: the CPU the program spends (its user + system time over the wall time of the feed), the
// bytes the monitor took of those fed, and whether the list ends holding exactly the last bytes
// fed, in the program's items and in the widget alike.
//
// The feeder is a child process forked before the program starts: its CPU is not the program's
// (getrusage(RUSAGE_SELF) leaves children out). It writes on a fixed tick (1 ms by default) the
// bytes due by then, so at 9600 baud nearly every byte comes on its own; "max" writes as fast as
// the pty takes the bytes. The bytes are a pseudo-random sequence, so a byte lost, doubled or
// changed shows in the rows at the end.
//
// Usage: bench_monitor_stream [seconds per rate] [rates...]
//        defaults: 10 s; 9600 57600 115200 max. A rate is a baud rate (bytes/s = baud / 10)
//        or "max". Env MONITOR_TICK_US sets the feeder's tick, MONITOR_HOLD_MS keeps the window
//        open that long after the last rate. Runs on the offscreen platform unless
//        QT_QPA_PLATFORM says otherwise (e.g. xcb on a private Xvfb).
#include "app/program.h"
#include "core/main.h"
#include "core/protocol.h"
#include "dialogs/monitor.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "serial/Serial.h"
#include "tests/support/serial_port_folder.h"
#include "tests/support/serial_pty.h"
#include "tests/support/working_folder.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Byte i of the stream.
std::uint8_t streamByte(std::uint64_t i) {
    std::uint64_t z = i + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return std::uint8_t(z >> 56);
}

struct Command {
    long long bytesPerSecond; // 0: as fast as the pty takes them; < 0: end the feeder
    double seconds;
    std::uint64_t firstIndex;
};

struct Report {
    std::uint64_t fed;
    double seconds;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= std::size_t(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

double since(const timespec& start) {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The child's side: one feed per command.
[[noreturn]] void feeder(int master, int commands, int reports, long tickUs) {
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        Command c;
        if (::read(commands, &c, sizeof c) != ssize_t(sizeof c) || c.bytesPerSecond < 0) ::_exit(0);
        timespec start;
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        std::uint64_t sent = 0;
        auto put = [&](std::uint64_t n) {
            n = std::min<std::uint64_t>(n, chunk.size());
            for (std::uint64_t k = 0; k < n; ++k) chunk[k] = streamByte(c.firstIndex + sent + k);
            if (!writeAll(master, chunk.data(), n)) ::_exit(1);
            sent += n;
        };
        if (c.bytesPerSecond == 0) {
            while (since(start) < c.seconds) put(4096);
        } else {
            auto total = std::uint64_t(double(c.bytesPerSecond) * c.seconds);
            timespec next = start;
            while (sent < total) {
                auto due =
                    std::min<std::uint64_t>(total, std::uint64_t(double(c.bytesPerSecond) * since(start)));
                while (sent < due) put(due - sent);
                next.tv_nsec += tickUs * 1000;
                while (next.tv_nsec >= 1'000'000'000) {
                    next.tv_nsec -= 1'000'000'000;
                    ++next.tv_sec;
                }
                ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            }
        }
        Report r{sent, since(start)};
        if (::write(reports, &r, sizeof r) != ssize_t(sizeof r)) ::_exit(1);
    }
}

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double rssMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The rows the monitor shows after `taken` bytes of the stream from `first` on, appended to an
// empty list: 16 a row, the row being filled last (empty after a full one), the newest 64.
std::vector<std::pair<String, String>> expectedRows(std::uint64_t first, std::uint64_t taken) {
    std::vector<std::pair<String, String>> rows;
    std::uint64_t rowCount = taken / 16 + 1;
    for (std::uint64_t r = rowCount > 64 ? rowCount - 64 : 0; r < rowCount; ++r) {
        String hex, text = " ";
        for (std::uint64_t i = r * 16; i < std::min(taken, r * 16 + 16); ++i) {
            std::uint8_t b = streamByte(first + i);
            hex += IntToHex(b, 2) + " ";
            text += (b >= 26 && b <= 126) ? char(b) : '.';
        }
        rows.emplace_back(hex, text);
    }
    return rows;
}

// The list holds exactly the expected rows, in its items and on screen.
bool rowsRight(std::uint64_t first, std::uint64_t taken) {
    TListView* list = Form16->ListView1;
    auto expected = expectedRows(first, taken);
    if (list->ItemCount() != int(expected.size()) || Form16->ListView1->Tag != list->ItemCount())
        return false;
    auto* view = qobject_cast<QAbstractItemView*>(list->widget());
    if (!view || view->model()->rowCount() != list->ItemCount()) return false;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        TListItem* item = list->Item(int(r));
        if (item->Caption != expected[r].first || item->SubItems.size() != 1 ||
            item->SubItems[0] != expected[r].second)
            return false;
        QAbstractItemModel* m = view->model();
        if (m->data(m->index(int(r), 0)).toString().toStdString() != expected[r].first.c_str() ||
            m->data(m->index(int(r), 1)).toString().toStdString() != expected[r].second.c_str())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0)) seconds = 10.0;
    std::vector<std::string> rates;
    for (int i = 2; i < argc; ++i) rates.emplace_back(argv[i]);
    if (rates.empty()) rates = {"9600", "57600", "115200", "max"};
    long tickUs = std::getenv("MONITOR_TICK_US") ? std::atol(std::getenv("MONITOR_TICK_US")) : 1000;
    if (tickUs < 50) tickUs = 1000;

    // The pty and the feeder first, before any thread of the program exists.
    testsupport::PtyPair pty;
    int commandPipe[2], reportPipe[2];
    if (::pipe(commandPipe) != 0 || ::pipe(reportPipe) != 0) return 1;
    pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        ::close(commandPipe[1]);
        ::close(reportPipe[0]);
        feeder(pty.master(), commandPipe[0], reportPipe[1], tickUs);
    }
    ::close(commandPipe[0]);
    ::close(reportPipe[1]);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    createApplicationObjects();
    Application->Initialize();
    testsupport::WorkingFolder folder("vkm-bench-monitor-");
    testsupport::resetLinkState();
    testsupport::PortFolder ports;
    ports.link(1, pty.slavePath());
    ports.rescan();
    // Only the language loader's note about the missing language file would open a box.
    auto& recorder = platform::testing::DialogRecorder::instance();
    recorder.install();
    createProgramWindows();
    recorder.uninstall();
    Form1->Serial1->COMPort = 1;

    std::uint64_t taken = 0;
    Clock::time_point lastRead{};
    // Ends a rate's run once the feeder has reported and every byte fed is taken; checked where
    // either happens, so the measuring adds no wake-ups of its own to the figure.
    std::function<void()> checkDone = [] {};
    std::uint64_t streamIndex = 0;
    bool allRight = true;
    platform::testing::whenModal([&](TForm&) {
        // The port is open now. The bytes the receive handler reads; the monitor appends each of
        // them (checked at the end).
        auto read = Form1->Serial1->readBuffer;
        Form1->Serial1->readBuffer = [&, read](void* buffer, int count) {
            int n = read(buffer, count);
            if (n > 0) {
                taken += std::uint64_t(n);
                lastRead = Clock::now();
                checkDone();
            }
            return n;
        };
        for (const std::string& rate : rates) {
            bool max = rate == "max";
            long long bytesPerSecond = max ? 0 : std::atoll(rate.c_str()) / 10;
            if (!max && bytesPerSecond <= 0) continue;
            Form16->BitBtn1->userClick(); // clear: recording from an empty list
            runLoopFor(200);
            taken = 0;
            double rss0 = rssMegabytes();
            Command c{bytesPerSecond, seconds, streamIndex};
            Clock::time_point start = Clock::now();
            double cpu0 = cpuSeconds();
            if (::write(commandPipe[1], &c, sizeof c) != ssize_t(sizeof c)) return;

            Report report{};
            bool reported = false;
            double cpu1 = 0;
            QEventLoop loop;
            checkDone = [&] {
                if (reported && taken >= report.fed && cpu1 == 0) {
                    cpu1 = cpuSeconds();
                    QTimer::singleShot(0, &loop, &QEventLoop::quit);
                }
            };
            QSocketNotifier reportReady(reportPipe[0], QSocketNotifier::Read);
            QObject::connect(&reportReady, &QSocketNotifier::activated, &loop, [&] {
                if (!reported && ::read(reportPipe[0], &report, sizeof report) == sizeof report) reported = true;
                checkDone();
            });
            QTimer::singleShot(int(seconds * 3000) + 10000, &loop, &QEventLoop::quit);
            loop.exec();
            checkDone = [] {};
            if (cpu1 == 0) cpu1 = cpuSeconds();
            double wall =
                std::chrono::duration<double>((lastRead > start ? lastRead : Clock::now()) - start).count();
            runLoopFor(300); // whatever the list leaves for later is drawn by now
            bool right = reported && taken == report.fed && rowsRight(streamIndex, taken);
            allRight = allRight && right;
            double rss1 = rssMegabytes();
            double percent = 100.0 * (cpu1 - cpu0) / wall;
            if (max)
                std::printf("monitor max: %.1f %% of one core, %llu of %llu bytes taken (%.1f kB/s), %s; "
                            "rss %.1f -> %.1f MB\n",
                            percent, (unsigned long long)taken, (unsigned long long)report.fed,
                            double(taken) / wall / 1000.0, right ? "last rows right" : "LAST ROWS WRONG",
                            rss0, rss1);
            else
                std::printf(
                    "monitor %s: %.1f %% of one core, %llu of %llu bytes taken, %s; rss %.1f -> %.1f MB"
                    "%s\n",
                    rate.c_str(), percent, (unsigned long long)taken, (unsigned long long)report.fed,
                    right ? "last rows right" : "LAST ROWS WRONG", rss0, rss1,
                    report.seconds > seconds * 1.05 ? " (the feed fell behind)" : "");
            std::fflush(stdout);
            streamIndex += report.fed;
        }
        // Time to look at the window (a screenshot under Xvfb) before it closes.
        if (const char* hold = std::getenv("MONITOR_HOLD_MS")) runLoopFor(std::atoi(hold));
        Form16->Close();
    });
    Form1->Monitor1->Click();

    Command quit{-1, 0, 0};
    if (::write(commandPipe[1], &quit, sizeof quit) < 0) ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    Application->destroyForms();
    return allRight ? 0 : 2;
}
