// Programming and read-back over the serial link, against the device simulator on a
// pseudo-terminal at COM1, with the program running its own event loop as it does for the user.
//
// Unpaced (the line as fast as the pty goes): the turnaround per block, from the moment the
// device's acknowledgement or block has been written to the moment the program's next unit has
// arrived at the device (so it includes both pty hops and the simulator's wake-up: an upper
// bound of the program's own part), and the time the receive handler itself takes per event.
// Goals: median at most 0.2 ms, 99th percentile at most 2 ms.
//
// Paced at 57600 baud: the whole transfer, from the first byte of the first frame to the last
// byte of the last reply, against the line-time minimum (bytes on the wire x 10 / 57600). The
// fixed 10 ms before the first frame and 1000 ms after the last acknowledgement lie outside.
// Goal: at most 1.05 times the minimum.
//
// Usage: bench_protocol_transfer [runs]   (default 5 of each)
#include "bench/transfer_support.h"
#include "core/main.h"
#include "core/protocol.h"
#include "platform/testing.h"
#include "serial/Serial.h"
#include "tests/support/protocol_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace testsupport;
using bench::Clock;
using bench::ms;
using bench::percentile;
using bench::runUntil;

namespace {

enum class Transfer { Program, ReadBack };

struct Result {
    bool ok = false;
    std::vector<double> turnaroundMs; // device reply written -> next program unit in
    std::vector<double> handlerMs;    // receive handler, entry to return
    double transferMs = 0;            // first frame's first byte -> last reply's last byte
    std::size_t wireBytes = 0;        // both ways
};

Result run(Transfer what, int baud) {
    Result r;
    Clock::duration byteTime =
        baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / baud) : Clock::duration{};
    ProtocolSetup setup;
    DeviceSimulator& sim = setup.device();
    sim.setBaud(baud);
    ProtocolSetup::loadPatternImage();

    // The handler's own time per receive event.
    TNotifyEvent handler = Form1->Serial1->OnRxChar;
    Form1->Serial1->OnRxChar = [&](TObject* sender) {
        auto start = Clock::now();
        handler(sender);
        r.handlerMs.push_back(ms(Clock::now() - start));
    };

    if (what == Transfer::Program)
        Form1->tt1->Click();
    else
        Form1->Einlesen1->Click();
    if (!runUntil([] { return deviceJob == JOB_IDLE || !Form1->Timer1->Enabled; }, 60000)) return r;
    if (!sim.waitForSteps(260, std::chrono::seconds(2))) return r;
    r.ok = ProtocolSetup::messageTexts().empty() && deviceJob == JOB_IDLE;

    std::vector<Step> steps = sim.steps();
    for (std::size_t k = 1; k < steps.size(); ++k) {
        // In a read-back the acknowledgement of block 255 and CMD_READ_EEPROM come together; the
        // frame is no answer to a reply of its own.
        if (what == Transfer::ReadBack && steps[k].unit == Unit::Frame) continue;
        if (steps[k - 1].reply.empty()) continue;
        // Paced, the unit's own line time is not the program's.
        Clock::duration line = byteTime * long(steps[k].received.size());
        r.turnaroundMs.push_back(ms(steps[k].arrived - steps[k - 1].replyDone - line));
    }
    for (const Step& s : steps) r.wireBytes += s.received.size() + s.reply.size();
    // The first frame's first byte went out one line time per byte before it was all in.
    Clock::time_point first = steps.front().arrived - byteTime * long(steps.front().received.size());
    Clock::time_point last = steps.back().reply.empty() ? steps.back().arrived : steps.back().replyDone;
    r.transferMs = ms(last - first);
    return r;
}

void report(const char* name, Transfer what, int runs) {
    std::vector<double> turn, handler;
    int ok = 0;
    for (int i = 0; i < runs; ++i) {
        Result r = run(what, 0);
        ok += r.ok;
        turn.insert(turn.end(), r.turnaroundMs.begin(), r.turnaroundMs.end());
        handler.insert(handler.end(), r.handlerMs.begin(), r.handlerMs.end());
    }
    std::printf(
        "%-11s unpaced, %d/%d runs ok, %zu blocks: turnaround median %.3f ms, p99 %.3f ms, max %.3f ms; "
        "handler median %.3f ms, p99 %.3f ms\n",
        name, ok, runs, turn.size(), percentile(turn, 0.5), percentile(turn, 0.99), percentile(turn, 1.0),
        percentile(handler, 0.5), percentile(handler, 0.99));

    constexpr int baud = 57600;
    std::vector<double> ratios;
    double minimum = 0;
    ok = 0;
    turn.clear();
    for (int i = 0; i < runs; ++i) {
        Result r = run(what, baud);
        ok += r.ok;
        minimum = double(r.wireBytes) * 10.0 / baud * 1000.0;
        ratios.push_back(r.transferMs / minimum);
        turn.insert(turn.end(), r.turnaroundMs.begin(), r.turnaroundMs.end());
    }
    std::printf(
        "%-11s at %d baud, %d/%d runs ok: line-time minimum %.1f ms, transfer best %.4fx, median %.4fx, "
        "worst %.4fx; turnaround beyond line time median %.3f ms, p99 %.3f ms\n",
        name, baud, ok, runs, minimum, percentile(ratios, 0.0), percentile(ratios, 0.5),
        percentile(ratios, 1.0), percentile(turn, 0.5), percentile(turn, 0.99));
}

// How late a bare thread wakes from a short sleep on this machine: the part of the figures
// above that no program can help.
void reportWakeUpJitter() {
    std::vector<double> late;
    Clock::time_point due = Clock::now();
    for (int i = 0; i < 6000; ++i) {
        due += std::chrono::microseconds(300);
        std::this_thread::sleep_until(due);
        Clock::time_point now = Clock::now();
        late.push_back(ms(now - due));
        if (now - due > std::chrono::milliseconds(5)) due = now;
    }
    std::printf("machine     a bare thread sleeping 0.3 ms wakes late by: median %.3f ms, p99 %.3f ms, "
                "p99.9 %.3f ms, max %.3f ms\n",
                percentile(late, 0.5), percentile(late, 0.99), percentile(late, 0.999),
                percentile(late, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();
    reportWakeUpJitter();
    report("programming", Transfer::Program, runs);
    report("read-back", Transfer::ReadBack, runs);
    return 0;
}
