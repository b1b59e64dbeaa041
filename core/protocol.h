// The device command protocol: frames, command tokens, operation codes, reply thresholds, the
// fixed waits, and the blocks and texts the program builds from or reads out of the device's
// bytes. The same bytes travel over RS232 and TCP.
//
// Both receive handlers (Serial1RxChar on the serial link, WSocket1DataAvailable on TCP) run
// one state machine: they do their own reading and guards and then hand the bytes of one event
// to TForm1::runReplyStep(link, bytes, count), which advances the operation named by deviceJob
// and sends what comes next on that same link (TForm1::sendOnLink). See core/main.h.
#pragma once

#include "core/model.h"
#include "platform/system.h"
#include "platform/text.h"

#include <array>
#include <cstdint>

// --- frames ---
constexpr std::uint8_t ESC = 0x1B;
constexpr int COMMAND_TOKEN_LENGTH = 14;
constexpr int COMMAND_FRAME_LENGTH = 15; // ESC and the token; no length, terminator or checksum
constexpr int ACK_FRAME_LENGTH = 2;
constexpr int BLOCK_SIZE = 64;
constexpr int FIRMWARE_INFO_LENGTH = 16;
constexpr std::uint8_t ACK_FRAME[ACK_FRAME_LENGTH] = {ESC, 0x06};

using CommandFrame = std::array<std::uint8_t, COMMAND_FRAME_LENGTH>;

consteval CommandFrame commandFrame(const char (&token)[COMMAND_TOKEN_LENGTH + 1]) {
    CommandFrame frame{};
    frame[0] = ESC;
    for (int i = 0; i < COMMAND_TOKEN_LENGTH; ++i) frame[std::size_t(i) + 1] = std::uint8_t(token[i]);
    return frame;
}

constexpr CommandFrame CMD_PROGRAM_PROM = commandFrame("SEI8446OBXJojf"); // programming: first frame
constexpr CommandFrame CMD_PROGRAM_EEPROM =
    commandFrame("VKM2000EEPRxxx"); // programming: before the setup block
constexpr CommandFrame CMD_READ_EEPROM =
    commandFrame("DDFEGULVBFaiav"); // device information; read-back's setup block
constexpr CommandFrame CMD_READ_PROM = commandFrame("PROMREADvkmxxx"); // read-back: first frame
constexpr CommandFrame CMD_SET_FUSES = commandFrame("FUSESETVKMxxxx");
constexpr CommandFrame CMD_FLASH_FONT = commandFrame("RLXFLASHFONTxx");
constexpr CommandFrame CMD_FLASH_VIDEO = commandFrame("RLXFLASHVIDEOx");
constexpr CommandFrame CMD_FLASH_FIRMWARE = commandFrame("VKMFLASHFIRMxx");
constexpr CommandFrame CMD_SET_CLOCK = commandFrame("TIMERLXxxxxxxx");
constexpr CommandFrame CMD_FIRMWARE_INFO = commandFrame("VKMFIRMINFOxxx");

// --- operation codes (deviceJob); 5 and 6 are not assigned ---
constexpr int JOB_IDLE = 0; // also while the fuse command is out
constexpr int JOB_PROGRAM = 1;
constexpr int JOB_DEVICE_INFO = 2;
constexpr int JOB_READ_BACK = 3;
constexpr int JOB_SET_CLOCK = 4;
constexpr int JOB_VIDEO = 7;
constexpr int JOB_FONT_UPLOAD = 8;
constexpr int JOB_FIRMWARE_UPLOAD = 9;
constexpr int JOB_FIRMWARE_INFO = 10;
constexpr int JOB_MONITOR = 11;

// --- reply thresholds (replyThreshold): a handler acts only when more bytes than this wait ---
constexpr int WAIT_ANY = 0;
constexpr int WAIT_ACK = 1;
constexpr int WAIT_FIRMWARE_INFO = 15;
constexpr int WAIT_BLOCK = 63;

// --- waits and progress ---
constexpr int REPLY_TIMEOUT_MS = 2000;
constexpr int INFO_DISPLAY_DELAY_MS = 200;
constexpr int DRAIN_WAIT_MS = 10;
constexpr int TRANSFER_END_WAIT_MS = 1000;
constexpr int PROGRAM_PROGRESS_MAX = 268; // the bar stops at 258 of 268
constexpr int READ_PROGRESS_MAX = 258;
constexpr int FONT_BLOCKS = 56;

// --- blocks of a transfer ---
constexpr int IMAGE_BLOCKS = 256;                            // the 16384-byte device image
constexpr int SETUP_BLOCKS = 2;                              // the 128-byte setup block
constexpr int TRANSFER_BLOCKS = IMAGE_BLOCKS + SETUP_BLOCKS; // 258
constexpr int FIRMWARE_PAGE_BLOCKS = 256;

// The serial receive buffers hold what the serial component's receive queue holds.
constexpr int RECEIVE_BUFFER_SIZE = 2048;

// --- files a request sends ---
constexpr int FIRMWARE_PAGE_SIZE = 16384; // one page, 256 blocks
constexpr int FIRMWARE_MAX_SIZE = 32767;  // up to two pages

// The pause at the end of a programming run or an upload. A variable so that the fuzz target can
// drive the end of a transfer without waiting a second each time.
extern int transferEndWaitMs;

// A read-back fills these; they replace deviceImage and setupBlock only once the last block has
// come, so a read-back that fails leaves the image the user had.
extern std::uint8_t readBackImage[DEVICE_IMAGE_SIZE];
extern std::uint8_t readBackSetup[SETUP_BLOCK_SIZE];

enum class DeviceLink { Serial, Tcp };

// --- what the program makes of the device's bytes, and the blocks it builds ---

// The first two of `count` bytes are ACK_FRAME.
bool isAcknowledged(const std::uint8_t* reply, int count);

// Bytes 0-11 of the clock block: DDMMYYhhmmss as ASCII digits. Bytes 12-63 are left alone.
void fillClockBlock(std::uint8_t* block, const TLocalTime& time);

// The video signal dialog's values and switches as its send or reset button took them.
struct VideoSettings {
    int brightness = 0, contrast = 0, chroma = 0, luma = 0;
    bool videoOff = false, testPicture = false, colourOn = false, colourAuto = false, pllAuto = false;
};
// Bytes 0-10 of the video settings block. Bytes 11-63 are left alone.
void fillVideoSettingsBlock(std::uint8_t* block, const VideoSettings& settings);

// The four texts of the device information window, from the 128-byte information reply.
struct DeviceInfoTexts {
    String configName;      // +0x10, up to the first NUL, at most 15 characters
    String programmingDate; // +0x3a..+0x3e as "DD.MM.YY  hh:mm"
    String network;         // +0x02..+0x07 as "a.b.c.d : port"
    String deviceText;      // +0x6a..+0x7b, up to the first NUL
};
DeviceInfoTexts describeDeviceInfo(const std::uint8_t* reply);

// The firmware information reply (16 bytes) as text: up to its first NUL.
String firmwareInfoText(const std::uint8_t* reply);

// --- programming's part of the buffers (the rest of the image travels as it was loaded) ---

// The setup block from the model; `now` gives the programming date.
void fillSetupBlock(const TLocalTime& now);
// The fields of the device image that the model owns: data output, network mask, the field
// tables of all four data sets, and the extended POS section where the image has one.
void fillDeviceImageFields();

// Starts the video settings operation (the video signal dialog's send and reset buttons call it).
// The block goes out with `settings` when the device accepts, whatever the dialog shows by then.
void sendVideoRequest(const VideoSettings& settings);
