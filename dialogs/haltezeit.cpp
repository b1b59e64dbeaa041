/*
 * Hold-time dialog. The constructor builds the rows. Taking over clamps both edits into a byte and
 * writes them into config before closing, while cancelling closes with config untouched.
 */
#include "dialogs/haltezeit.h"

#include "core/main.h"
#include "platform/builder.h"
#include "platform/sysutils.h"

#include <algorithm>

namespace {

// The device keeps a hold time in one byte: a larger number would wrap into a different time.
// A text that is no number is 0.
std::int32_t holdTimeOf(const TFlatEdit* edit) {
    return std::clamp(StrToIntDef(edit->Text, 0), 0, 255);
}

} // namespace

TForm4::TForm4(TComponent* owner) : TForm(owner) {
    Name = "Form4";
    Caption = "Haltezeiten";
    ClientWidth = 216;
    ClientHeight = 104;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.label("Label1", "Dateneinblendung :", 16, 16);
    Label1->Visible = false;
    FlatEdit1 = b.add<TFlatEdit>("FlatEdit1", 136, 12, 36, 21);
    FlatEdit1->MaxLength = 3;
    FlatEdit1->Visible = false;
    FlatEdit2 = b.add<TFlatEdit>("FlatEdit2", 136, 40, 36, 21);
    FlatEdit2->MaxLength = 3;
    Label2 = b.label("Label2", "sek", 180, 16);
    Label2->Visible = false;
    Label3 = b.label("Label3", "Relais :", 16, 44);
    Label4 = b.label("Label4", "sek", 180, 44);
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "übernehmen"_cp, 112, 72, 92, 25);
    SpeedButton1->Flat = true;
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "abbrechen", 12, 72, 92, 25);
    SpeedButton2->Flat = true;

    SpeedButton1->OnClick = handler(this, &TForm4::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm4::SpeedButton2Click);
}

void TForm4::SpeedButton1Click(TObject*) {
    // The hidden data hold edit is read as well, so the preset value goes back unchanged unless it
    // is out of range. For example, "300" is stored as 255, and "-5" or "abc" as 0.
    config.holdTimeData = holdTimeOf(FlatEdit1);
    config.holdTimeRelay = holdTimeOf(FlatEdit2);
    Close();
}

void TForm4::SpeedButton2Click(TObject*) {
    // Nothing is written, so the model keeps the values it had.
    Close();
}
