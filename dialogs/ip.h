// Unit ip: the IP address dialog Form8. It edits the device's address, port and, for images
// that carry one, its network mask; the image decoders show or hide the mask row. The caller
// presets it, sets Tag to 0 and takes the values over only when "übernehmen" has set Tag to 1.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <array>

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);

    TSpeedButton* SpeedButton1;                               // "abbrechen"
    TSpeedButton* SpeedButton2;                               // "übernehmen"
    TFlatEdit* FlatEdit3;                                     // address octet 3
    TFlatEdit* FlatEdit1;                                     // address octet 1
    TFlatEdit* FlatEdit2;                                     // address octet 2
    TFlatEdit* FlatEdit4;                                     // address octet 4
    TFlatEdit* FlatEdit5;                                     // port
    TLabel* Label1;                                           // "Port"
    TFlatEdit *FlatEdit6, *FlatEdit7, *FlatEdit8, *FlatEdit9; // mask octets 1-4 (hidden)
    TLabel* Label2;                                           // "IP"
    TLabel* Label3;                                           // "Netzmaske" (hidden)

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
};

extern TForm8* Form8;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int IP_MESSAGE_COUNT = 1;

extern std::array<String, IP_MESSAGE_COUNT> ipMessages;

constexpr int TXT_IP_INVALID = 0; // message box: an address, mask or port field out of range
