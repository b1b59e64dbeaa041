#pragma once

// The program's windows with the device simulator on a pseudo-terminal at port COM1: a fresh
// working folder (no "default.vkm", no "language.txt"), the main unit's link state at its start
// values, and message texts that name their entry ("main 12"), so that a caption or a message
// box says which entry the program chose.

#include "tests/support/working_folder.h"

#include "app/program.h"
#include "core/main.h"
#include "platform/testing.h"
#include "tests/support/device_simulator.h"
#include "tests/support/serial_port_folder.h"
#include <optional>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ProtocolSetup {
public:
    // The simulator is linked at COM`port`; the program's Serial1 is set to it.
    explicit ProtocolSetup(int port = 1);
    ~ProtocolSetup();
    ProtocolSetup(const ProtocolSetup&) = delete;
    ProtocolSetup& operator=(const ProtocolSetup&) = delete;

    DeviceSimulator& device() { return *sim_; }
    static platform::testing::DialogRecorder& recorder() {
        return platform::testing::DialogRecorder::instance();
    }
    static std::vector<String> messageTexts();

    // Runs the message loop until `done` holds or `timeoutMs` passes; returns done().
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // True once the running operation has ended one way or another: deviceJob back to 0, or the
    // reply timer stopped.
    static bool operationOver();
    // An image and setup block of the simulator's pattern, loaded as if from a file.
    static void loadPatternImage();
    // A file of `size` bytes in the working folder, byte i = (i * 7 + 3) mod 256.
    static std::string writeFile(const std::string& name, std::size_t size);

private:
    std::optional<WorkingFolder> workingFolder_;
    std::unique_ptr<PortFolder> ports_;
    std::unique_ptr<DeviceSimulator> sim_;
};

} // namespace testsupport
