// The main window's message table: the texts its operations show at run time. They have no
// built-in wording; "language.txt" fills them at start-up (section 2), so until then, and for
// good when the file is missing, every entry is empty.
#pragma once

#include "platform/text.h"

#include <array>

constexpr int MAIN_MESSAGE_COUNT = 31;

extern std::array<String, MAIN_MESSAGE_COUNT> mainMessages;

constexpr int TXT_PORT_SETUP_FAILED = 0; // message box: port not reopened after the port settings
constexpr int TXT_IMAGE_SIZE_OPEN = 1;   // message box: image file of a configuration has the wrong size
constexpr int TXT_CONFIG_CAPTION = 2;    // prefix of GroupBox3's caption, followed by the configuration name
constexpr int TXT_IMAGE_SIZE_BIN = 3;    // message box: chosen ".bin" file has the wrong size
constexpr int TXT_PROGRAM_PORT_FAILED = 4;   // message box: programming cannot open the port
constexpr int TXT_PROGRAM_CAPTION = 5;       // progress window caption: programming starts
constexpr int TXT_NO_IMAGE = 6;              // message box: no device image loaded, nothing to program
constexpr int TXT_PROGRAM_PROGRESS = 7;      // progress caption prefix + block number, programming
constexpr int TXT_PROGRAM_REJECTED = 8;      // message box: the device rejected a programming step
constexpr int TXT_READ_PROGRESS = 9;         // progress caption prefix + block number, read-back
constexpr int TXT_FONT_PROGRESS = 10;        // progress caption prefix + block number, character set
constexpr int TXT_FIRMWARE_PROGRESS = 11;    // progress caption prefix + block number, firmware
constexpr int TXT_TIMEOUT = 12;              // message box: the device did not answer in time
constexpr int TXT_FIELD_HINT = 13;           // cell hint prefix + field number 1-16
constexpr int TXT_DATE_HINT = 14;            // cell hint of the date field
constexpr int TXT_TIME_HINT = 15;            // cell hint of the time field
constexpr int TXT_INFO_PORT_FAILED = 16;     // message box: device information cannot open the port
constexpr int TXT_READ_PORT_FAILED = 17;     // message box: read-back cannot open the port
constexpr int TXT_READ_CAPTION = 18;         // progress window caption: read-back starts
constexpr int TXT_FUSES_PORT_FAILED = 19;    // message box: fuse command cannot open the port
constexpr int TXT_FONT_PORT_FAILED = 20;     // message box: character set upload cannot open the port
constexpr int TXT_FONT_CAPTION = 21;         // progress window caption: character set upload starts
constexpr int TXT_VIDEO_PORT_FAILED = 22;    // message box: video settings request cannot open the port
constexpr int TXT_FIRMWARE_PORT_FAILED = 23; // message box: firmware upload cannot open the port
constexpr int TXT_FIRMWARE_CAPTION = 24;     // progress window caption: firmware upload starts
constexpr int TXT_PORT_FAILED = 25;     // message box: clock, firmware info or monitor cannot open the port
constexpr int TXT_MENU_LINK_RS232 = 26; // caption of menu RS2321 with the RS232 link
constexpr int TXT_MENU_LINK_TCP = 27;   // caption of menu RS2321 with the TCP/IP link
constexpr int TXT_MENU_SETTINGS = 28;   // caption of Einstellungen1 with the RS232 link
constexpr int TXT_MENU_CONNECT = 29;    // caption of Einstellungen1: TCP/IP, not connected
constexpr int TXT_MENU_DISCONNECT = 30; // caption of Einstellungen1: TCP connection up
