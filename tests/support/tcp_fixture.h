#pragma once

// A fixture for the main window's TCP link: the program's windows in a fresh working folder, the
// message tables filled with texts that name their entry ("main 29", "login 0"), the PC's own
// address answered by the test instead of the host's interfaces and name service, a device
// simulator on a loopback address of this test's own, and a second one on a pseudo-terminal at
// COM1, where the serial port that every request opens (and the serial-only requests write to)
// leads.

#include "tests/support/working_folder.h"

#include "app/program.h"
#include "core/main.h"
#include "platform/testing.h"
#include "tests/support/device_simulator.h"
#include "tests/support/serial_port_folder.h"
#include <optional>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static platform::testing::DialogRecorder& recorder() {
        return platform::testing::DialogRecorder::instance();
    }
    static std::vector<String> messageTexts();

    // The four octets of a dotted address, as the user types them into the connect dialog.
    static std::vector<String> octets(const std::string& address);
    // Chooses TCP/IP with the radio button, as the user does.
    static void chooseTcp();
    // Opens the connect dialog through the menu, types `address` and presses "verbinden"; returns
    // when the dialog has closed.
    static void connectThroughDialog(const std::string& address);
    // chooseTcp and connectThroughDialog to the simulator; the lamp is then green and the
    // message record empty.
    void connectToSimulator();

    // Runs the message loop until `done` holds or `timeoutMs` passes; returns done().
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // The running operation has ended one way or another: deviceJob back to 0, or the reply
    // timer stopped.
    static bool operationOver();

    std::unique_ptr<DeviceSimulator> sim;       // TCP, the device under test
    std::unique_ptr<DeviceSimulator> serialSim; // pty at COM1

private:
    std::optional<WorkingFolder> workingFolder_;
    std::unique_ptr<PortFolder> ports_;
};

} // namespace testsupport
