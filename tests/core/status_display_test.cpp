// The status display of the device interface, the hold times and the configuration name.
#include "tests/support/editor_fixture.h"

namespace {

using testsupport::EditorTest;
using StatusDisplay = EditorTest;

// Out-of-range indices for handshake, format and baud show the plain number instead of a text. The
// address octets print as signed integers even outside 0 to 255, as in 300.-1.0.0. The port prints
// as a number, negative values included.
TEST_F(StatusDisplay, InterfaceSettingsShowTheirTextsOrTheNumberItself) {
    struct {
        int handshake, format, baud;
        std::int32_t ip[4];
        int port;
        const char *handshakeText, *formatText, *baudText, *ipText, *portText;
    } cases[] = {
        {0, 0, 0, {10, 0, 0, 7}, 4712, "none", "8 none", "1200", "10.0.0.7", "4712"},
        {1, 4, 9, {192, 168, 0, 1}, 0, "RTS/CTS", "8 even", "115200", "192.168.0.1", "0"},
        {1, 2, 3, {300, -1, 0, 0}, -1, "RTS/CTS", "7 even", "9600", "300.-1.0.0", "-1"},
        {2, 5, 10, {0, 0, 0, 0}, 10001, "2", "5", "10", "0.0.0.0", "10001"},
        {-1, -1, -1, {0, 0, 0, 0}, 0, "-1", "-1", "-1", "0.0.0.0", "0"},
    };
    // All cases share one fixture, so each showInterfaceSettings call must rewrite every label; a
    // caption left over from the previous case would fail the next comparison.
    for (const auto& c : cases) {
        config.deviceHandshake = c.handshake;
        config.deviceDataFormat = c.format;
        config.deviceBaudIndex = c.baud;
        for (int k = 0; k < 4; ++k) config.deviceIp[k] = c.ip[k];
        config.devicePort = c.port;
        Form1->showInterfaceSettings();
        EXPECT_EQ(Form1->Label19->Caption.get(), c.handshakeText);
        EXPECT_EQ(Form1->Label21->Caption.get(), c.formatText);
        EXPECT_EQ(Form1->Label23->Caption.get(), c.baudText);
        EXPECT_EQ(Form1->Label32->Caption.get(), c.ipText);
        EXPECT_EQ(Form1->Label34->Caption.get(), c.portText);
    }
}

TEST_F(StatusDisplay, HoldTimes) {
    config.holdTimeData = 12;
    config.holdTimeRelay = 0;
    Form1->showHoldTimes();
    EXPECT_EQ(Form1->Label25->Caption.get(), "12");
    EXPECT_EQ(Form1->Label28->Caption.get(), "0");
}

// The name is shown as it stands: a name read back from the device may hold a "/" or "\\"
// (the open command takes a file's name without its folders before it gets here).
TEST_F(StatusDisplay, TheConfigurationNameIsShownWhole) {
    const char* cases[] = {"K1/2", "Kasse\\2", "/", "default.bin", ""};
    mainMessages[TXT_CONFIG_CAPTION] = "Konfiguration: ";
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        configName = name;
        Form1->showConfigName();
        // showConfigName must leave configName untouched, folder separators included; an empty
        // name gives the prefix followed directly by the separator.
        EXPECT_EQ(configName, name);
        EXPECT_EQ(Form1->GroupBox3->Caption.get(), String("Konfiguration: ") + name + " ------- ");
    }
}

// With no caption text loaded the prefix is empty, so the fixture's starting name stands alone
// before the separator.
TEST_F(StatusDisplay, WithoutTheLanguageFileTheCaptionHasNoPrefix) {
    Form1->showConfigName();
    EXPECT_EQ(Form1->GroupBox3->Caption.get(), "default.bin ------- ");
}

// The expected pairs are the last four decimal digits of the port's magnitude, split into hundreds
// and remainder. For example, 123456 keeps 3456, giving 34 and 56; 10000 keeps 0000, giving 0 and
// 0; the lowest int, 2147483648 in magnitude, keeps 3648, giving 36 and 48.
TEST_F(StatusDisplay, ThePortSplitsIntoTwoTwoDigitParts) {
    struct {
        int port;
        int high, low;
    } cases[] = {{4712, 47, 12}, {80, 0, 80},      {0, 0, 0},  {9999, 99, 99},
                 {10000, 0, 0},  {123456, 34, 56}, {-5, 0, 5}, {-2147483647 - 1, 36, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Both slots are filled with 0xEE first, so a slot the split never writes cannot pass a
        // case that expects 0.
        devicePortDigits[0] = devicePortDigits[1] = 0xEE;
        Form1->splitPortDigits(c.port);
        EXPECT_EQ(devicePortDigits[0], c.high);
        EXPECT_EQ(devicePortDigits[1], c.low);
    }
}

} // namespace
