// The frames on the wire and what the program builds from, or reads out of, the device's bytes.
#include "core/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Skips the leading ESC byte and returns the rest as text, so a 15-byte frame gives its
// 14-character token.
std::string frameText(const CommandFrame& f) {
    return std::string(f.begin() + 1, f.end());
}

TEST(ProtocolFrames, TokensAreSentExactlyBehindEsc) {
    struct {
        // A reference, so each entry checks the frame object itself rather than a copy.
        const CommandFrame& frame;
        const char* token;
    } frames[] = {{CMD_PROGRAM_PROM, "SEI8446OBXJojf"}, {CMD_PROGRAM_EEPROM, "VKM2000EEPRxxx"},
                  {CMD_READ_EEPROM, "DDFEGULVBFaiav"},  {CMD_READ_PROM, "PROMREADvkmxxx"},
                  {CMD_SET_FUSES, "FUSESETVKMxxxx"},    {CMD_FLASH_FONT, "RLXFLASHFONTxx"},
                  {CMD_FLASH_VIDEO, "RLXFLASHVIDEOx"},  {CMD_FLASH_FIRMWARE, "VKMFLASHFIRMxx"},
                  {CMD_SET_CLOCK, "TIMERLXxxxxxxx"},    {CMD_FIRMWARE_INFO, "VKMFIRMINFOxxx"}};
    for (const auto& f : frames) {
        EXPECT_EQ(f.frame.size(), 15u);
        EXPECT_EQ(f.frame[0], 0x1B);
        EXPECT_EQ(frameText(f.frame), f.token);
    }
}

// An acknowledgement needs at least two bytes, 0x1B then 0x06; any bytes after them are allowed.
TEST(ProtocolFrames, OnlyEscAckAtTheStartAcknowledges) {
    const std::uint8_t ack[] = {0x1B, 0x06, 0x41};
    const std::uint8_t nak[] = {0x1B, 0x15};
    const std::uint8_t swapped[] = {0x06, 0x1B};
    EXPECT_TRUE(isAcknowledged(ack, 2));
    EXPECT_TRUE(isAcknowledged(ack, 3));
    EXPECT_FALSE(isAcknowledged(ack, 1)); // half a frame is no frame
    EXPECT_FALSE(isAcknowledged(nak, 2));
    EXPECT_FALSE(isAcknowledged(swapped, 2));
}

// The digits run day, month, two-digit year, hour, minute and second, two each. For example
// 2026-03-05 09:04:07 gives "050326090407". The seventh field does not appear in the 12 bytes.
TEST(ProtocolBlocks, ClockBlockIsTwelveDigitsAndLeavesTheRest) {
    std::uint8_t block[64];
    std::memset(block, 0xAA, sizeof block);
    fillClockBlock(block, TLocalTime{2026, 3, 5, 9, 4, 7, 4});
    EXPECT_EQ(std::string(block, block + 12), "050326090407");
    // Byte 12 still holds the 0xAA fill, so the block's tail beyond the digits is left alone.
    EXPECT_EQ(block[12], 0xAA);
    fillClockBlock(block, TLocalTime{2099, 12, 31, 23, 59, 58, 4});
    EXPECT_EQ(std::string(block, block + 12), "311299235958");
}

// Brightness and contrast take one byte each. Chroma and luma follow high byte first: 750 = 0x02EE
// and 1630 = 0x065E. Flags follow in bytes 6..10: videoOff, testPicture, colourOn, colourAuto,
// pllAuto.
TEST(ProtocolBlocks, VideoSettingsBlock) {
    std::uint8_t block[64];
    std::memset(block, 0xAA, sizeof block);
    VideoSettings v;
    v.brightness = 128;
    v.contrast = 128;
    v.chroma = 750;
    v.luma = 1630;
    v.colourOn = v.colourAuto = true;
    fillVideoSettingsBlock(block, v);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 12),
              (std::vector<std::uint8_t>{0x80, 0x80, 0x02, 0xEE, 0x06, 0x5E, 0, 0, 1, 1, 0, 0xAA}));

    v = VideoSettings{};
    v.brightness = 300; // low 8 bits
    // 4096 = 0x1000, so its bytes are 0x10 and 0x00.
    v.luma = 4096;
    v.videoOff = v.testPicture = v.pllAuto = true;
    fillVideoSettingsBlock(block, v);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 11),
              (std::vector<std::uint8_t>{44, 0, 0, 0, 0x10, 0x00, 1, 1, 0, 0, 1}));
}

// Reply layout: address and port (0x1268 = 4712, high byte first) at 0x02, configuration name at
// 0x10, date at 0x3a, device text at 0x6a.
TEST(ProtocolReplies, DeviceInformationTexts) {
    std::uint8_t reply[128] = {};
    const std::uint8_t date[] = {5, 3, 26, 9, 4};
    std::memcpy(reply + 0x3a, date, 5);
    const std::uint8_t net[] = {10, 0, 0, 7, 0x12, 0x68};
    std::memcpy(reply + 0x02, net, 6);
    std::memcpy(reply + 0x10, "ABCDEFGHIJKLMNOP", 16); // no NUL: the first 15 show
    std::memcpy(reply + 0x6a, "ZV-Anzeige\0xyz", 14);
    DeviceInfoTexts t = describeDeviceInfo(reply);
    EXPECT_EQ(t.programmingDate, "05.03.26  09:04");
    EXPECT_EQ(t.network, "10.0.0.7 : 4712");
    EXPECT_EQ(t.configName, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(t.deviceText, "ZV-Anzeige");

    // A date byte of 100 or more shows as its number; a full 18-character device text shows whole.
    const std::uint8_t odd[] = {31, 12, 100, 255, 0};
    std::memcpy(reply + 0x3a, odd, 5);
    std::memcpy(reply + 0x10, "abc\0", 4);
    std::memset(reply + 0x6a, 'x', 18);
    t = describeDeviceInfo(reply);
    // Values below 100 are padded to two digits.
    EXPECT_EQ(t.programmingDate, "31.12.100  255:00");
    EXPECT_EQ(t.configName, "abc");
    EXPECT_EQ(t.deviceText, std::string(18, 'x'));
}

// The text stops at the first NUL. Without one it stops after 16 bytes, so the 17th byte is never
// shown.
TEST(ProtocolReplies, FirmwareInfoTextEndsAtNulOrAfterSixteen) {
    std::uint8_t reply[17] = "ABCDE\0GHIJKLMNOP";
    EXPECT_EQ(firmwareInfoText(reply), "ABCDE");
    std::memcpy(reply, "ABCDEFGHIJKLMNOPQ", 17);
    EXPECT_EQ(firmwareInfoText(reply), "ABCDEFGHIJKLMNOP");
}

} // namespace
