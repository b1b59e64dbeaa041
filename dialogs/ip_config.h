// Unit ip_config: the IP configuration dialog Form14. It edits the device's network record for
// the data output; the caller presets its fields, runs it modally and, when its Tag is 1
// afterwards, takes the fields over. The dialog itself only checks them.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);

    TGroupBox* GroupBox1; // " Source "
    TLabel* Label2;       // "IP"
    TFlatEdit *FlatEdit1, *FlatEdit2, *FlatEdit3, *FlatEdit4;
    TLabel* Label7;        // "/"
    TFlatEdit* FlatEdit12; // prefix length
    TLabel* Label1;        // "Port"
    TFlatEdit* FlatEdit5;
    TLabel* Label8; // "Gateway"
    TFlatEdit *FlatEdit13, *FlatEdit14, *FlatEdit15, *FlatEdit16;
    TFlatCheckBox* FlatCheckBox1; // "DHCP an"
    TRadioGroup* RadioGroup1;     // "Client", "Server"
    TRadioGroup* RadioGroup2;     // "Udp", "Tcp/Ip"
    TPanel* Panel1;
    TLabel* Label3; // "Timeout/keep alive", then by the role
    TFlatEdit* FlatEdit11;
    TLabel* Label6;       // "min", then by the role
    TGroupBox* GroupBox2; // " Target "
    TLabel* Label5;       // "IP"
    TFlatEdit *FlatEdit6, *FlatEdit7, *FlatEdit8, *FlatEdit9;
    TLabel* Label4; // "Port"
    TFlatEdit* FlatEdit10;
    TSpeedButton* SpeedButton2; // "übernehmen"
    TSpeedButton* SpeedButton1; // "abbrechen"

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void RadioGroup1Click(TObject* sender);
    void FlatCheckBox1Click(TObject* sender);
};

extern TForm14* Form14;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int IPCONFIG_MESSAGE_COUNT = 5;

extern std::array<String, IPCONFIG_MESSAGE_COUNT> ipConfigMessages;

constexpr int TXT_IPCONFIG_INVALID = 0;     // message box: a field out of range
constexpr int TXT_SERVER_TIMEOUT_LABEL = 1; // TForm14's Label3 in the mode "Server"
constexpr int TXT_CLIENT_TIMEOUT_LABEL = 2; // TForm14's Label3 in the mode "Client"
constexpr int TXT_SERVER_TIMEOUT_UNIT = 3;  // TForm14's Label6 in the mode "Server"
constexpr int TXT_CLIENT_TIMEOUT_UNIT = 4;  // TForm14's Label6 in the mode "Client"

// Limits "übernehmen" applies; a text that is no number counts as above its limit.
constexpr int IPCONFIG_OCTET_MAX = 255;
constexpr int IPCONFIG_PREFIX_MAX = 31;
constexpr int IPCONFIG_PORT_MAX = 10000;
constexpr int IPCONFIG_KEEP_ALIVE_MAX = 255;
