// Unit login: the window Form15, where the user types the device's IPv4 address and starts the
// TCP connection of the main window's socket.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <array>

class TForm15 : public TForm {
public:
    explicit TForm15(TComponent* owner);

    TLabel* Label1;       // "IP"
    TFlatEdit* FlatEdit1; // the four octets, left to right
    TFlatEdit* FlatEdit2;
    TFlatEdit* FlatEdit3;
    TFlatEdit* FlatEdit4;
    TFlatButton* FlatButton1; // "verbinden"
    TFlatButton* FlatButton2; // "beenden"

    void FlatButton1Click(TObject* sender);
    void FlatButton2Click(TObject* sender);
};

extern TForm15* Form15;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int LOGIN_MESSAGE_COUNT = 1;

extern std::array<String, LOGIN_MESSAGE_COUNT> loginMessages;

constexpr int TXT_LOGIN_INVALID = 0; // message box: an address field is not a number up to 255
