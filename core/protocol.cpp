/*
 * Reads the device's reply bytes and builds the fixed-layout blocks sent to it: the
 * acknowledgement check, the clock and video settings blocks, and the texts of the device
 * information and firmware information replies. Helpers in the anonymous namespace handle
 * NUL-ended text, zero-padded date parts and two ASCII digits. It also defines the adjustable
 * end-of-transfer wait and the two read-back buffers, which start all zero.
 */
#include "core/protocol.h"

#include "platform/sysutils.h"

int transferEndWaitMs = TRANSFER_END_WAIT_MS;
std::uint8_t readBackImage[DEVICE_IMAGE_SIZE] = {};
std::uint8_t readBackSetup[SETUP_BLOCK_SIZE] = {};

namespace {

// Characters from `text` up to its first NUL, at most `limit`.
String textUpToNul(const std::uint8_t* text, int limit) {
    String s;
    // Stops at `limit` or at the first byte 0, whichever comes first, so a reply with no 0 in
    // range gives exactly `limit` characters.
    for (int i = 0; i < limit && text[i] != 0; ++i) s += char(text[i]);
    return s;
}

// A date part: its number, with a leading "0" below 10. Bytes of 100 and more show as their
// number, all of its digits.
String datePart(std::uint8_t value) {
    String text = IntToStr(value);
    // For example, 7 gives "07", 12 gives "12" and 123 gives "123".
    if (value < 10) text.insert(text.begin(), '0');
    return text;
}

void putTwoDigits(std::uint8_t* at, int value) {
    // Only correct for 0..99, which fillClockBlock keeps for the year by taking it modulo 100: a
    // value of 5 gives the bytes '0','5'.
    at[0] = std::uint8_t('0' + value / 10);
    at[1] = std::uint8_t('0' + value % 10);
}

} // namespace

bool isAcknowledged(const std::uint8_t* reply, int count) {
    // Checks only the first two bytes, so extra bytes after the frame still count as an
    // acknowledgement, and a count below 2 never does.
    return count >= ACK_FRAME_LENGTH && reply[0] == ACK_FRAME[0] && reply[1] == ACK_FRAME[1];
}

void fillClockBlock(std::uint8_t* block, const TLocalTime& time) {
    putTwoDigits(block + 0, time.day);
    putTwoDigits(block + 2, time.month);
    putTwoDigits(block + 4, time.year % 100);
    putTwoDigits(block + 6, time.hour);
    putTwoDigits(block + 8, time.minute);
    putTwoDigits(block + 10, time.second);
}

void fillVideoSettingsBlock(std::uint8_t* block, const VideoSettings& v) {
    block[0] = std::uint8_t(v.brightness);
    block[1] = std::uint8_t(v.contrast);
    // Chroma and luma go high byte first: a chroma of 300 gives the bytes 0x01, 0x2C.
    block[2] = std::uint8_t(v.chroma >> 8);
    block[3] = std::uint8_t(v.chroma);
    block[4] = std::uint8_t(v.luma >> 8);
    block[5] = std::uint8_t(v.luma);
    block[6] = v.videoOff ? 1 : 0;
    block[7] = v.testPicture ? 1 : 0;
    block[8] = v.colourOn ? 1 : 0;
    block[9] = v.colourAuto ? 1 : 0;
    block[10] = v.pllAuto ? 1 : 0;
}

DeviceInfoTexts describeDeviceInfo(const std::uint8_t* reply) {
    DeviceInfoTexts t;
    t.configName = textUpToNul(reply + 0x10, 15);
    t.programmingDate = datePart(reply[0x3a]) + "." + datePart(reply[0x3b]) + "." + datePart(reply[0x3c]) +
                        "  " + datePart(reply[0x3d]) + ":" + datePart(reply[0x3e]);
    t.network = IntToStr(reply[0x02]) + "." + IntToStr(reply[0x03]) + "." + IntToStr(reply[0x04]) + "." +
                IntToStr(reply[0x05]) + " : " + IntToStr(reply[0x06] * 256 + reply[0x07]);
    t.deviceText = textUpToNul(reply + 0x6a, 18);
    return t;
}

String firmwareInfoText(const std::uint8_t* reply) {
    return textUpToNul(reply, FIRMWARE_INFO_LENGTH);
}
