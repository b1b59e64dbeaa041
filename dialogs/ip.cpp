#include "dialogs/ip.h"

#include "platform/sysutils.h"

namespace {

TFlatEdit* octetEdit(TForm* form, const String& name, int left, int top) {
    auto* e = createControl<TFlatEdit>(form, name, left, top, 36, 21);
    e->MaxLength = 3;
    return e;
}

} // namespace

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    Name = "Form8";
    Caption = "IP Adresse";
    ClientWidth = 260;
    ClientHeight = 150;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    SpeedButton1 = createControl<TSpeedButton>(this, "SpeedButton1", 16, 116, 100, 25);
    SpeedButton1->Caption = "abbrechen";
    SpeedButton1->Flat = true;
    SpeedButton2 = createControl<TSpeedButton>(this, "SpeedButton2", 144, 116, 100, 25);
    SpeedButton2->Caption = "übernehmen"_cp;
    SpeedButton2->Flat = true;

    // The address in one row, left to right in octet order; the mask below, the port last.
    FlatEdit3 = octetEdit(this, "FlatEdit3", 172, 12);
    FlatEdit3->TabOrder = 2;
    FlatEdit1 = octetEdit(this, "FlatEdit1", 84, 12);
    FlatEdit1->TabOrder = 0;
    FlatEdit2 = octetEdit(this, "FlatEdit2", 128, 12);
    FlatEdit2->TabOrder = 1;
    FlatEdit4 = octetEdit(this, "FlatEdit4", 216, 12);
    FlatEdit4->TabOrder = 3;
    FlatEdit5 = createControl<TFlatEdit>(this, "FlatEdit5", 84, 76, 50, 21);
    FlatEdit5->MaxLength = 4;
    FlatEdit5->TabOrder = 4;
    Label1 = createControl<TLabel>(this, "Label1", 16, 80, 40, 16);
    Label1->Caption = "Port";
    TFlatEdit** mask[] = {&FlatEdit6, &FlatEdit7, &FlatEdit8, &FlatEdit9};
    for (int j = 0; j < 4; ++j) {
        *mask[j] = octetEdit(this, "FlatEdit" + IntToStr(6 + j), 84 + 44 * j, 44);
        (*mask[j])->Visible = false;
    }
    Label2 = createControl<TLabel>(this, "Label2", 16, 16, 40, 16);
    Label2->Caption = "IP";
    Label3 = createControl<TLabel>(this, "Label3", 16, 48, 60, 16);
    Label3->Caption = "Netzmaske";
    Label3->Visible = false;

    ActiveControl = FlatEdit1;
}
