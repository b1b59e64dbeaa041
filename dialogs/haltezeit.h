// Unit haltezeit: the hold-time dialog Form4. The main window presets it from the model; its
// take-over writes both hold times back itself. Only the relay hold time is shown: the data hold
// time row is there but hidden, and goes back to the model all the same.
#pragma once

#include "platform/forms.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);

    TLabel* Label1;             // "Dateneinblendung :" (hidden)
    TFlatEdit* FlatEdit1;       // data hold time, seconds (hidden)
    TFlatEdit* FlatEdit2;       // relay hold time, seconds
    TLabel* Label2;             // "sek" (hidden)
    TLabel* Label3;             // "Relais :"
    TLabel* Label4;             // "sek"
    TSpeedButton* SpeedButton1; // "übernehmen"
    TSpeedButton* SpeedButton2; // "abbrechen"

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
};

extern TForm4* Form4;
