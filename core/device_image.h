// The device's two memories as the program mirrors them (the 16384-byte device image and the
// 128-byte setup block), the screen text's device code page, and the device image file.
//
// The program never builds an image from nothing: it overwrites the fields named here inside an
// image it has loaded, and every other byte travels unchanged between file and device.
#pragma once

#include "core/model.h"
#include "platform/text.h"

#include <cstdint>
#include <iosfwd>

// --- the device image file: the image, then the setup block, no header ---
constexpr int IMAGE_FILE_SIZE = DEVICE_IMAGE_SIZE + SETUP_BLOCK_SIZE; // 16512
// The readers clear or fill this much of the setup buffer before they look at the file.
constexpr int SETUP_BUFFER_CLEAR = 539;

// --- device image: offsets from its start ---
constexpr int IMG_OUT_INTERFACE = 0x1b00;    // data output interface (0 RS 232, 1 RS 232 && RS 485)
constexpr int IMG_OUT_BAUD_CHAR = 0x1b01;    // '0' + data output baud index
constexpr int IMG_OUT_EXTRA_A = 0x1b02;      // further data output byte
constexpr int IMG_OUT_EXTRA_B = 0x1b03;      // further data output byte
constexpr int IMG_DATA_SET_PRESENT = 0x1b30; // 4 bytes, data set 0..3: 1 = present
constexpr int IMG_NETMASK_MARK = 0x1b38;     // NETMASK_MARK when the mask below is valid
constexpr int IMG_NETMASK = 0x1b39;          // 4 octets
constexpr int IMG_VARIANT = 0x1bb0;          // ATM_VARIANT_CODE, else the POS variant
constexpr int IMG_ATM_EXTENDED = 0x1bb1;     // ATM_EXTENDED_CODE: the ATM variant has "ATM Extended"
constexpr int IMG_ATM_POSITIONS = 0x1bb2;    // 4 bytes "BLZ", "KTO", "Betrag", "Währung"
constexpr int IMG_CURRENCY_CODE = 0x1bc0;    // 3 characters, no terminator
constexpr int FIELD_TABLE_OFFSET = 0x1c52;   // field table of data set 0
constexpr int FIELD_TABLE_STRIDE = 256;      // one table per data set; its last 128 bytes are not ours
constexpr int FIELD_ENTRY_SIZE = 8;          // one TFieldEntry
constexpr int EXTENDED_POS_OFFSET = 0x3e00;  // extended POS section
constexpr int EXTENDED_POS_SIZE = 0xe0;
constexpr int EXTENDED_POS_FLAG = 0x3e1f; // 1 = the device has the extended POS function

constexpr std::uint8_t NETMASK_MARK = 150;
constexpr std::uint8_t ATM_VARIANT_CODE = 136;
constexpr std::uint8_t ATM_EXTENDED_CODE = 119;

// --- TFieldEntry: one data field of one data set ---
constexpr int ENTRY_LENGTH = 0;     // cells on the screen
constexpr int ENTRY_CONVERSION = 1; // 0..4, the field dialog's conversion list
constexpr int ENTRY_OFFSET = 2;     // position of the field's data in the received record
constexpr int ENTRY_TYPE_CODE = 3;  // see below
constexpr int ENTRY_ROW = 4;        // 1..16, 0 = none
constexpr int ENTRY_COLUMN = 5;     // 1..40, 0 = none
// Type code: the variable type of an enabled field, the type + 128 of a disabled one, or none.
constexpr int TYPE_CODE_LAST_ENABLED = 14;
constexpr int TYPE_CODE_DISABLED = 128;
constexpr int TYPE_CODE_LAST_DISABLED = 158;
constexpr int TYPE_CODE_NONE = 255;
// A type code of a field, enabled or disabled; every other code names no field.
constexpr bool isFieldTypeCode(int t) {
    return (t >= 0 && t <= TYPE_CODE_LAST_ENABLED) ||
           (t >= TYPE_CODE_DISABLED && t <= TYPE_CODE_LAST_DISABLED);
}

constexpr int fieldEntryOffset(int dataSet, int field) {
    return FIELD_TABLE_OFFSET + FIELD_TABLE_STRIDE * dataSet + FIELD_ENTRY_SIZE * field;
}

// --- extended POS section: offsets within it ---
constexpr int EXT_START_LENGTH = 0x00;
constexpr int EXT_START_TEXT = 0x01;
constexpr int EXT_LIMIT40 = 0x1d;     // "Begrenzung auf 40 Zeichen/Zeile"
constexpr int EXT_SHOW_HEADER = 0x1e; // "Header einblenden"
constexpr int EXT_FLAG = 0x1f;        // EXTENDED_POS_FLAG
constexpr int EXT_END_LENGTH = 0x20;
constexpr int EXT_END_TEXT = 0x21;
constexpr int EXT_DEFINITION_WIDTH = 28; // start and end definition texts, zero-padded
constexpr int EXT_BLANK_MAX = 0x3e;
constexpr int EXT_BLANK_MODE = 0x3f; // 0 "Max-Mode", 1 "Skip_mode"
constexpr int EXT_KEYWORDS = 0x40;   // POS_KEYWORD_COUNT entries of EXT_KEYWORD_STRIDE bytes
constexpr int EXT_KEYWORD_STRIDE = 16;
constexpr int EXT_KEYWORD_LENGTH = 0;
constexpr int EXT_KEYWORD_TEXT = 1;
constexpr int EXT_KEYWORD_WIDTH = 14;
constexpr int EXT_KEYWORD_ACTION = 15;
// In the three texts a byte 0 stands for the model text's '~'.
constexpr char EXT_TEXT_ZERO = '~';

// --- setup block: offsets from its start ---
constexpr int SETUP_NETWORK_RECORD = 0x02; // 14 bytes, networkRecord
constexpr int SETUP_CONFIG_NAME = 0x10;    // up to 15 characters, then 0
constexpr int SETUP_CONFIG_NAME_SIZE = 16;
constexpr int SETUP_PREFIX_DHCP = 0x20;
constexpr int SETUP_GATEWAY = 0x21; // 4 octets
constexpr int SETUP_MARK_P_OFFSET = 0x25;
constexpr std::uint8_t SETUP_MARK_P = 0x50;
constexpr int SETUP_DATA_OUTPUT = 0x26; // 16 bytes, not in dataOutputGroup's order:
constexpr int SETUP_DATA_OUT_INTERFACE = 0x26;
constexpr int SETUP_DATA_OUT_DATA_FORMAT = 0x27;
constexpr int SETUP_DATA_OUT_BAUD_INDEX = 0x28;
constexpr int SETUP_DATA_OUT_PREFIX_COUNT = 0x29;
constexpr int SETUP_DATA_OUT_PREFIX = 0x2a; // 5 bytes
constexpr int SETUP_DATA_OUT_SUFFIX_COUNT = 0x2f;
constexpr int SETUP_DATA_OUT_SUFFIX = 0x30; // 5 bytes
constexpr int SETUP_DATA_OUT_PRESET = 0x35;
constexpr int SETUP_KEEP_ALIVE = 0x36;       // 0 in every image file
constexpr int SETUP_MODULE_NUMBER = 0x37;    // 0 in every image file
constexpr int SETUP_PROGRAMMING_DATE = 0x3a; // day, month, year % 100, hour, minute
constexpr int SETUP_MARK_N_OFFSET = 0x40;
constexpr std::uint8_t SETUP_MARK_N = 0x4e;
constexpr int SETUP_AUTO_DST_OFF = 0x41; // valid 0..1
constexpr int SETUP_HANDSHAKE = 0x42;    // valid 0..1
constexpr int SETUP_HOLD_TIME_DATA = 0x43;
constexpr int SETUP_HOLD_TIME_RELAY = 0x44;
constexpr int SETUP_DATA_FORMAT = 0x45; // valid 0..DATA_FORMAT_COUNT - 1
constexpr int SETUP_BAUD_INDEX = 0x46;  // valid 0..9
constexpr int SETUP_DATE_COLUMN = 0x47; // valid 0..40
constexpr int SETUP_DATE_ROW = 0x48;    // valid 0..16, 0 = date field off
constexpr int SETUP_TIME_COLUMN = 0x49; // valid 0..40
constexpr int SETUP_TIME_ROW = 0x4a;    // valid 0..16, 0 = time field off
constexpr int SETUP_CONSTANT_ONE = 0x4b;
// "8 none", "7 odd", "7 even", "8 odd", "8 even": the interface window offers all five.
constexpr int DATA_FORMAT_COUNT = 5;
constexpr int SETUP_POS_REGISTER_NO = 0x4c; // the POS bytes are not in posSettings' order
constexpr int SETUP_POS_SCROLL_MODE = 0x4d;
constexpr int SETUP_POS_FIRST_LINE = 0x4e;
constexpr int SETUP_POS_LINE_COUNT = 0x4f;
constexpr int SETUP_POS_BACKGROUND = 0x50;
constexpr int SETUP_POS_TRANSPARENCY = 0x51;
constexpr int SETUP_POS_COLOUR = 0x52;
constexpr int SETUP_DEVICE_IP = 0x53;   // 4 octets
constexpr int SETUP_DEVICE_PORT = 0x57; // port div 100, port mod 100
constexpr int SETUP_DEVICE_TEXT = 0x6a; // 18 characters the information window shows
constexpr int SETUP_DEVICE_TEXT_SIZE = 18;

// --- networkRecord: offsets within it ---
constexpr int NET_SOURCE_IP = 0;    // 4 octets
constexpr int NET_SOURCE_PORT = 4;  // big-endian
constexpr int NET_TARGET_IP = 6;    // 4 octets
constexpr int NET_TARGET_PORT = 10; // big-endian
constexpr int NET_ROLE = 12;        // connectionRole: 0 "Client", 1 "Server"
constexpr int NET_TRANSPORT = 13;   // transportKind: 0 "Udp", 1 "Tcp/Ip"

// --- device code page of the screen text ---
// The byte programming sends for a cell whose caption starts with the Windows-1252 byte `pc`.
std::uint8_t pcToDeviceByte(std::uint8_t pc);
// The caption a device byte reads back as: the code page's letters and signs, '&' doubled for
// the cell's mnemonic escape, 0 as an empty cell, any other byte its Windows-1252 character.
String deviceByteToCaption(std::uint8_t device);

// --- the image file ---
enum class ImageFileRead { NotOpened, WrongSize, Loaded };
// Reads an image file into deviceImage and setupBlock. Only a regular file is opened. Once it
// is open, deviceImage is filled with 0xFF and the first SETUP_BUFFER_CLEAR bytes of setupBlock
// with `setupFill`, so a file of the wrong size leaves those fills behind.
ImageFileRead readImageFile(const String& path, std::uint8_t setupFill);
// Writes deviceImage and setupBlock as an image file; the setup block's keep-alive and module
// number bytes are set to 0 in the buffer first. False when the stream failed.
bool writeImageBytes(std::ostream& out);
