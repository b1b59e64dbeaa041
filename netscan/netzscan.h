// Unit netzscan: the window FNetzscan.
#pragma once

#include "platform/forms.h"

#include <array>

// The window's texts: column headers, status lines and messages, filled at start-up by its
// caption routine from lines 8-21 of its section of "language.txt" (entries 0-13). Entry 14
// has no line and is never shown.
constexpr int SCAN_MESSAGE_COUNT = 15;

constexpr int TXT_SCAN_COL_DEVICE = 0;             // grid header, device number column
constexpr int TXT_SCAN_COL_IP = 1;                 // grid header, IP address column
constexpr int TXT_SCAN_COL_PORT = 2;               // grid header, port column
constexpr int TXT_SCAN_COL_MAC = 3;                // grid header, hardware address column
constexpr int TXT_SCAN_SET_DONE = 4;               // status line: the device confirmed its new address
constexpr int TXT_SCAN_SET_FAILED = 5;             // status line: the set-address reply is no confirmation
constexpr int TXT_SCAN_DEVICE_LISTED = 6;          // status line: a device row was added
constexpr int TXT_SCAN_SEND_NO_ROW = 7;            // information box: "Adresse senden" without a row
constexpr int TXT_SCAN_NO_IP = 8;                  // information box: the row's IP cell is empty
constexpr int TXT_SCAN_IP_INVALID = 9;             // information box: the IP cell is no dotted address
constexpr int TXT_SCAN_DEVICE_NUMBER_INVALID = 10; // information box: the device number is no number
constexpr int TXT_SCAN_SET_SENT = 11;              // status line: set-address packet sent
constexpr int TXT_SCAN_NO_REPLY = 12;              // status line: no reply within 2 s
constexpr int TXT_SCAN_ACCEPT_NO_ROW = 13;         // information box: "Adresse übernehmen" without a row

class TFNetzscan : public TForm {
public:
    explicit TFNetzscan(TComponent* owner);

    std::array<String, SCAN_MESSAGE_COUNT> scanMessages; // empty until the language file is read
};

extern TFNetzscan* FNetzscan;
