// Unit info: the device information window Form7. The receive side fills its value labels from
// the device's information reply; a key typed in it unhides the main window's "&System" menu.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

// The letter that unhides the "&System" menu, with or without Shift.
constexpr unsigned short SYSTEM_MENU_KEY = 'S';

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);

    TLabel* Label1;   // "Filename : "
    TLabel* Label2;   // configuration name
    TLabel* Label3;   // "Programmierdatum : "
    TLabel* Label4;   // programming date
    TLabel* Label5;   // "Netzwerk"
    TLabel* Label6;   // network address and port
    TLabel* Label7;   // the device's own text
    TButton* Button1; // "OK"

    void Button1Click(TObject* sender);
    void FormKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
};

extern TForm7* Form7;
