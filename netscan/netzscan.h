// Unit netzscan: the network scan window FNetzscan. It finds the devices on the local network by
// a UDP broadcast, lists one per grid row and gives the selected one a new IPv4 address.
#pragma once

#include "netscan/scan_protocol.h"
#include "platform/controls.h"
#include "platform/forms.h"

#include <array>
#include <cstdint>

class TWSocket;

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

constexpr int SCAN_WINDOW_MS = 5000;   // replies are collected this long after the probe
constexpr int SCAN_NO_REPLY_MS = 2000; // without any reply by then, nobody answers
constexpr int SCAN_GRID_ROWS = 5;      // header and four device rows; more devices add rows

class TFNetzscan : public TForm {
public:
    explicit TFNetzscan(TComponent* owner);

    TGroupBox* GroupBox1;          // " Netzwerkliste "
    TStringGrid* StringGrid1;      // device number, IP address, port, MAC address; row 0 is the header
    TGroupBox* GroupBox2;          // " Netzwerksuche "
    TFlatButton* FlatButton8;      // "Liste aktualisieren"
    TFlatSpeedButton* FlatButton5; // "Adresse editieren": down while the IP cells may be edited
    TFlatButton* FlatButton6;      // "Adresse senden"
    TFlatButton* FlatButton2;      // "Adresse übernehmen" (hidden)
    TFlatButton* FlatButton1;      // "Schließen"
    TLabel* Label1;                // "Scanne Netzwerk !!!", shown while a scan collects replies
    TStatusBar* StatusBar1;
    TTimer* Timer1; // end of collecting, SCAN_WINDOW_MS
    TTimer* Timer2; // no reply, SCAN_NO_REPLY_MS
    TWSocket* WSocket1;

    std::array<String, SCAN_MESSAGE_COUNT> scanMessages; // empty until the language file is read

    // Datagrams received since the last scan or set-address start, in arrival order; what
    // arrives when it is full is dropped.
    std::uint8_t receiveBuffer[SCAN_BUFFER_SIZE] = {};
    int receivedCount = 0;
    int nextRow = 1;      // grid row for the next device listed
    int selectedRow = -1; // row of the cell selected last; -1 until one is
    bool scanPending = false;
    bool setAddressPending = false;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FlatButton8Click(TObject* sender);
    void FlatButton5Click(TObject* sender);
    void FlatButton6Click(TObject* sender);
    void FlatButton2Click(TObject* sender);
    void FlatButton1Click(TObject* sender);
    void StringGrid1SelectCell(TObject* sender, int col, int row, bool& canSelect);
    void WSocket1DataAvailable(TObject* sender, unsigned short errorCode);
    void Timer1Timer(TObject* sender);
    void Timer2Timer(TObject* sender);

    void parseScanReplies();
    void evaluateSetAddressReply();

private:
    // A new scan; after a confirmed new address the status line keeps saying so.
    void scanNetwork(bool keepStatus);
    void onScanData();
    void setButtonsEnabled(bool enabled);
    void aimSocket();
    void information(int message);
};

extern TFNetzscan* FNetzscan;
