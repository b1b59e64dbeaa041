#pragma once

// A TSerial on a pseudo-terminal placed at COM3 through a port folder of its own.

#include "platform/testing.h"
#include "serial/Serial.h"
#include "tests/support/serial_port_folder.h"
#include "tests/support/serial_pty.h"

#include <gtest/gtest.h>

#include <memory>

class SerialOnPty : public ::testing::Test {
protected:
    static constexpr int PORT = 3;

    void SetUp() override {
        pty = std::make_unique<testsupport::PtyPair>();
        ports.link(PORT, pty->slavePath());
        ports.rescan();
        pumpFor(20); // the watch's news of the link, before the test acts
        serial = std::make_unique<TSerial>(nullptr);
        serial->COMPort = PORT;
        ASSERT_EQ(serial->COMPort, PORT);
    }
    void TearDown() override { serial.reset(); }

    // Processes window messages until cond holds (at most 2 s).
    static bool pumpUntil(const std::function<bool()>& cond, int ms = 2000) {
        return platform::testing::pumpUntil(cond, ms);
    }
    static void pumpFor(int ms) { platform::testing::pumpFor(ms); }

    testsupport::PortFolder ports;
    std::unique_ptr<testsupport::PtyPair> pty;
    std::unique_ptr<TSerial> serial;
};
