// Unit schnittstelle: the device interface dialog Form5 (handshake, data format and baud rate of
// the device's own serial interface). The main window presets it from the model; its take-over
// writes the model itself.
#pragma once

#include "platform/forms.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);

    TFlatComboBox* FlatComboBox1;     // handshake
    TFlatComboBox* FlatComboBox2;     // data format
    TFlatComboBox* FlatComboBox3;     // baud rate
    TSpeedButton* SpeedButton1;       // "abbrechen"
    TSpeedButton* SpeedButton2;       // "übernehmen"
    TLabel *Label1, *Label2, *Label3; // "Handshake", "Datenformat", "Baudrate"

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
};

extern TForm5* Form5;
