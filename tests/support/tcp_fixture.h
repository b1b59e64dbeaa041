#pragma once

// A fixture for the main window's TCP link: the program's windows in a fresh working folder, the
// message tables filled with texts that name their entry ("main 29", "login 0"), the PC's own
// address answered by the test instead of the host's name service, and a device simulator on a
// loopback address of this test's own.

#include "app/program.h"
#include "core/main.h"
#include "platform/testing.h"
#include "tests/support/device_simulator.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    // chooseTcp and connectThroughDialog to the simulator; the lamp is then green.
    void connectToSimulator();

    std::unique_ptr<DeviceSimulator> sim;

private:
    std::filesystem::path previousFolder_, folder_;
};

} // namespace testsupport
