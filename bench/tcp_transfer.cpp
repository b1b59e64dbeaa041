// Programming and read-back over TCP on a loopback address, against the device simulator: the
// program (its own event loop, the socket component, the TCP receive handler) next to a minimal
// stop-and-wait client on plain blocking sockets doing the same exchange with the same simulator
// in the same run, runs taking turns.
//
// Both are timed on the device's side, from the arrival of the first command frame to the end of
// the last exchange (programming: the last acknowledgement written; read-back: the last
// acknowledgement in), so that neither the connection set-up nor the program's fixed waits (10 ms
// before the first frame, the end pause, here set to 0) count. Goal: the program at most 1.5 times
// the client's time.
//
// The simulator runs on a thread of this process. Where waking a thread on another CPU costs more
// than the exchange itself (virtual machines, sandboxes), run it on one CPU for figures that
// compare the two clients rather than the scheduler: taskset -c 3 bench_tcp_transfer.
//
// Usage: bench_tcp_transfer [runs]   (default 20 of each)
#include "app/program.h"
#include "bench/stop_and_wait_client.h"
#include "bench/transfer_support.h"
#include "core/main.h"
#include "core/protocol.h"
#include "dialogs/login.h"
#include "platform/netinfo.h"
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"
#include "tests/support/device_simulator.h"
#include "tests/support/serial_port_folder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

using namespace testsupport;
using bench::Clock;
using bench::ms;
using bench::percentile;
using bench::runUntil;

namespace {

enum class Transfer { Program, ReadBack };

// The exchange as the device saw it; < 0 when it did not run whole.
double deviceSideMs(const DeviceSimulator& sim, Transfer what) {
    if (!sim.waitForSteps(260, std::chrono::seconds(2))) return -1;
    std::vector<Step> steps = sim.steps();
    if (steps.size() != 260) return -1;
    Clock::time_point last = what == Transfer::Program ? steps.back().replyDone : steps.back().arrived;
    return ms(last - steps.front().arrived);
}

bool connectProgram(const DeviceSimulator& sim) {
    std::vector<String> parts;
    std::string a = sim.address();
    for (std::size_t at = 0;;) {
        std::size_t dot = a.find('.', at);
        parts.push_back(a.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    TFlatEdit* fields[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3, Form15->FlatEdit4};
    for (int i = 0; i < 4; ++i) fields[i]->Text = parts[std::size_t(i)];
    Form15->FlatButton1->Click();
    return runUntil([] { return Form1->FlatPanel1->Color == clGreen; }, 3000) &&
           sim.waitUntil([&] { return sim.linkOpen(); }, std::chrono::seconds(3));
}

// The TCP receive handler's own time, entry to return, summed over a report.
double handlerTotalMs = 0;
int handlerCalls = 0;

void timeTheHandler() {
    TSessionEvent handler = Form1->WSocket1->OnDataAvailable;
    Form1->WSocket1->OnDataAvailable = [handler](TObject* s, unsigned short e) {
        auto start = Clock::now();
        handler(s, e);
        handlerTotalMs += ms(Clock::now() - start);
        ++handlerCalls;
    };
}

double runProgram(DeviceSimulator& sim, Transfer what) {
    if (!connectProgram(sim)) return -1;
    sim.clearRecord();
    if (what == Transfer::Program)
        Form1->tt1->Click();
    else
        Form1->Einlesen1->Click();
    bool ended = runUntil([] { return deviceJob == JOB_IDLE || !Form1->Timer1->Enabled; }, 30000);
    Form1->WSocket1->Close(); // programming has closed it already
    sim.waitUntil([&] { return !sim.linkOpen(); }, std::chrono::seconds(3));
    bool ok =
        ended && deviceJob == JOB_IDLE && platform::testing::DialogRecorder::instance().messages.empty();
    // Programming leaves the program's image in the device, a read-back the device's in the program.
    ok = ok && sim.deviceImage() == Bytes(deviceImage, deviceImage + 16384);
    double t = deviceSideMs(sim, what);
    return ok ? t : -1;
}

double runClient(DeviceSimulator& sim, Transfer what) {
    bench::StopAndWaitClient client;
    if (!client.connect(sim.address(), sim.port())) return -1;
    if (!sim.waitUntil([&] { return sim.linkOpen(); }, std::chrono::seconds(3))) return -1;
    sim.clearRecord();
    std::vector<std::uint8_t> image(16384), setup(128);
    bool ok;
    if (what == Transfer::Program) {
        ok = client.program(deviceImage, setupBlock);
    } else {
        ok = client.readBack(image.data(), setup.data());
        ok = ok && Bytes(image.begin(), image.end()) == sim.deviceImage();
    }
    double t = deviceSideMs(sim, what); // before the close, which ends the device's operation
    client.close();
    sim.waitUntil([&] { return !sim.linkOpen(); }, std::chrono::seconds(3));
    return ok ? t : -1;
}

void report(const char* name, Transfer what, DeviceSimulator& sim, int runs) {
    std::vector<double> program, client;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        platform::testing::DialogRecorder::instance().clear();
        double p = runProgram(sim, what);
        double c = runClient(sim, what);
        if (p < 0 || c < 0) {
            ++failed;
            continue;
        }
        program.push_back(p);
        client.push_back(c);
    }
    double pm = percentile(program, 0.5), cm = percentile(client, 0.5);
    std::printf(
        "%-11s %d runs (%d failed): program median %.2f ms (min %.2f, max %.2f); stop-and-wait client "
        "median %.2f ms (min %.2f, max %.2f); ratio of medians %.2f (goal <= 1.5)\n",
        name, runs, failed, pm, percentile(program, 0), percentile(program, 1), cm, percentile(client, 0),
        percentile(client, 1), cm > 0 ? pm / cm : 0.0);
    std::printf("%-11s receive handler %.1f us per event over %d events\n", "",
                handlerCalls ? 1000.0 * handlerTotalMs / handlerCalls : 0.0, handlerCalls);
    handlerTotalMs = 0;
    handlerCalls = 0;
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();

    // A working folder of its own, the machine's serial ports out of reach (every request opens
    // the serial port, over TCP/IP too), and the PC's address not asked of the name service.
    auto previous = std::filesystem::current_path();
    auto folder =
        std::filesystem::temp_directory_path() / ("vkm-bench-tcp-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    int status = 0;
    {
        PortFolder ports;
        platform::testing::replaceHostLookup(
            [](String& n) {
                n = "bench";
                return true;
            },
            [](const String&) {
                return TIPv4Address{127, 0, 0, 1};
            });
        auto sim = DeviceSimulator::startTcp(DeviceSimulator::loopbackAddressForProcess());
        createProgramWindows();
        transferEndWaitMs = 0;
        timeTheHandler();
        Form1->RadioButton2->Checked = true;
        for (std::size_t i = 0; i < 16384; ++i) deviceImage[i] = std::uint8_t((i * 13 + i / 64) & 0xFF);
        imageLoaded = 1;
        if (!sim) {
            std::printf("no simulator\n");
            status = 1;
        } else {
            report("programming", Transfer::Program, *sim, runs);
            report("read-back", Transfer::ReadBack, *sim, runs);
        }
        Application->destroyForms();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return status;
}
