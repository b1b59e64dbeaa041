#include "dialogs/ip.h"

#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

namespace {

// The device stores the port as two two-digit numbers.
constexpr int PORT_MAX = 9999;

// A text that is no number fails through its fallback.
bool inRange(const TFlatEdit* edit, int max) {
    const int value = StrToIntDef(edit->Text, max + 1);
    return value >= 0 && value <= max;
}

} // namespace

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    Name = "Form8";
    Caption = "IP Adresse";
    ClientWidth = 276;
    ClientHeight = 150;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    auto octet = [&b](const char* name, int left, int top) {
        auto* e = b.add<TFlatEdit>(name, left, top, 36, 21);
        e->MaxLength = 3;
        return e;
    };
    // Framed like every other dialog's buttons: flat ones read as plain text until hovered.
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 24, 116, 100, 25);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 152, 116, 100, 25);
    // The address in one row, left to right in octet order; the mask below, the port last. The
    // fields leave room for the longest label, "Netzmaske".
    FlatEdit3 = octet("FlatEdit3", 188, 12);
    FlatEdit3->TabOrder = 2;
    FlatEdit1 = octet("FlatEdit1", 100, 12);
    FlatEdit1->TabOrder = 0;
    FlatEdit2 = octet("FlatEdit2", 144, 12);
    FlatEdit2->TabOrder = 1;
    FlatEdit4 = octet("FlatEdit4", 232, 12);
    FlatEdit4->TabOrder = 3;
    FlatEdit5 = b.add<TFlatEdit>("FlatEdit5", 100, 76, 50, 21);
    FlatEdit5->MaxLength = 4;
    FlatEdit5->TabOrder = 4;
    Label1 = b.label("Label1", "Port", 16, 80);
    TFlatEdit** mask[] = {&FlatEdit6, &FlatEdit7, &FlatEdit8, &FlatEdit9};
    for (int j = 0; j < 4; ++j) {
        *mask[j] = octet(("FlatEdit" + IntToStr(6 + j)).c_str(), 100 + 44 * j, 44);
        (*mask[j])->Visible = false;
        (*mask[j])->TabOrder = 5 + j;
    }
    Label2 = b.label("Label2", "IP", 16, 16);
    Label3 = b.label("Label3", "Netzmaske", 16, 48);
    Label3->Visible = false;

    ActiveControl = FlatEdit1;
    SpeedButton1->OnClick = handler(this, &TForm8::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm8::SpeedButton2Click);
}

void TForm8::SpeedButton2Click(TObject*) {
    // Every field is tested, the hidden mask fields too (they hold the preset mask then). An
    // octet below 0 is refused like one above 255, and a port must fit the device's four digits.
    bool valid = true;
    for (const TFlatEdit* e :
         {FlatEdit1, FlatEdit2, FlatEdit3, FlatEdit4, FlatEdit6, FlatEdit7, FlatEdit8, FlatEdit9})
        if (!inRange(e, 255)) valid = false;
    if (!inRange(FlatEdit5, PORT_MAX)) valid = false;
    if (!valid) {
        ShowMessage(ipMessages[TXT_IP_INVALID]);
        return;
    }
    Tag = 1;
    Close();
}

void TForm8::SpeedButton1Click(TObject*) {
    for (TFlatEdit* e : {FlatEdit1, FlatEdit2, FlatEdit3, FlatEdit4, FlatEdit5}) e->Text = "";
    Tag = 0;
    Close();
}
