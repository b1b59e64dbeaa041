/*
 * Builds the POS dialog and handles its three buttons. Besides the register number edit, it
 * creates six option lists with their labels and a separator, presets them and keeps them hidden.
 * Accepting checks the entries only in the POS variant (atmVariant 0), then sets Tag to 1 and
 * closes. Extended opens either the ATM positions dialog or the POS Extended dialog, which it
 * presets from config.
 */
#include "dialogs/pos.h"

#include "core/model.h"
#include "dialogs/atm.h"
#include "dialogs/pos_extd.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

#include <vector>

namespace {

// This is also the fallback for a text that is no number, so such a text is refused like 100.
constexpr int REGISTER_NO_LIMIT = 100; // "Kassen Nr." 0..99
constexpr int SCREEN_LINE_INDEX_LIMIT = 16;

// Item index i of these lists stands for the number i + 1.
std::vector<String> oneToSixteen() {
    std::vector<String> items;
    for (int n = 1; n <= 16; ++n) items.push_back(IntToStr(n));
    return items;
}

// The option lists: preset and read back like the visible controls, but never shown.
TFlatComboBox* hiddenList(const ControlBuilder& b, const String& name, int left, int top,
                          const std::vector<String>& items) {
    auto* c = b.list<TFlatComboBox>(name, left, top, 120, 21, items);
    c->Style = csDropDownList;
    c->Visible = false;
    return c;
}

} // namespace

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    Name = "Form9";
    Caption = "POS";
    ClientWidth = 298;
    ClientHeight = 87;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.label("Label1", "Kassen Nr.:", 16, 16);
    // Wide enough for a three-letter currency code of wide capitals ("WWW") in the ATM layout.
    FlatEdit3 = b.add<TFlatEdit>("FlatEdit3", 110, 12, 50, 21);
    // Two characters keep typed numbers below 100, though "-1" still fits; the accept check
    // refuses it.
    FlatEdit3->MaxLength = 2;
    FlatEdit3->Text = "1";
    FlatComboBox1 = hiddenList(b, "FlatComboBox1", 110, 100, oneToSixteen());
    FlatComboBox1->ItemIndex = 0;
    Label2 = b.label("Label2", "Anfangszeile", 16, 104);
    Label3 = b.label("Label3", "Anzahl Zeilen", 16, 132);
    FlatComboBox2 = hiddenList(b, "FlatComboBox2", 110, 128, oneToSixteen());
    FlatComboBox2->ItemIndex = 0;
    Label4 = b.label("Label4", "Modus", 16, 160);
    FlatComboBox3 = hiddenList(b, "FlatComboBox3", 110, 156, {"auf", "ab"});
    FlatComboBox3->ItemIndex = 0;
    Panel1 = b.add<TPanel>("Panel1", 240, 100, 2, 80);
    Label5 = b.label("Label5", "Hintergrund", 256, 104);
    FlatComboBox4 = hiddenList(b, "FlatComboBox4", 350, 100,
                               {"Kein", "(reserviert)", "Alles", "nur Zeichen", "nur in beschr. Zeilen"});
    FlatComboBox5 =
        hiddenList(b, "FlatComboBox5", 350, 128, {"1 (hell)", "2", "3", "4", "5", "6", "7 (dunkel)"});
    FlatComboBox6 = hiddenList(b, "FlatComboBox6", 350, 156,
                               {"weiß"_cp, "lichtgrau", "rot", "gelb", "blau", "grün"_cp, "grau", "schwarz"});
    Label6 = b.label("Label6", "Transparenz", 256, 132);
    Label7 = b.label("Label7", "Farbe", 256, 160);
    // The hidden lists are already invisible; this hides their labels and the vertical separator.
    for (TControl* c :
         std::initializer_list<TControl*>{Label2, Label3, Label4, Panel1, Label5, Label6, Label7})
        c->Visible = false;

    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 16, 54, 100, 25);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 182, 54, 100, 25);
    Panel2 = b.add<TPanel>("Panel2", 8, 44, 282, 2);
    SpeedButton3 = b.add<TSpeedButton>("SpeedButton3", "Extended", 182, 12, 100, 25);

    SpeedButton1->OnClick = handler(this, &TForm9::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm9::SpeedButton2Click);
    SpeedButton3->OnClick = handler(this, &TForm9::SpeedButton3Click);
}

void TForm9::SpeedButton1Click(TObject*) {
    Close();
}

void TForm9::SpeedButton2Click(TObject*) {
    // Only the POS variant is checked; the ATM variant accepts any entry.
    if (atmVariant == 0) {
        // A negative number is refused like 100: the device would take its low byte.
        const int registerNo = StrToIntDef(FlatEdit3->Text, REGISTER_NO_LIMIT);
        // A refused number returns without a message and leaves the dialog open.
        if (registerNo < 0 || registerNo >= REGISTER_NO_LIMIT) return;
        // The block of lines must end on the screen's last line at the latest.
        if (FlatComboBox1->ItemIndex + FlatComboBox2->ItemIndex >= SCREEN_LINE_INDEX_LIMIT) {
            ShowMessage(posMessages[TXT_POS_ROWS_INVALID]);
            return;
        }
    }
    // Tag is set before closing, so the caller sees the acceptance once the dialog is gone.
    Tag = 1;
    Close();
}

void TForm9::SpeedButton3Click(TObject*) {
    if (atmVariant != 0) {
        // The four ATM positions are copied into the ATM dialog's edits before it opens modally;
        // the POS Extended dialog stays untouched.
        TEdit* edits[4] = {Form17->Edit1, Form17->Edit2, Form17->Edit3, Form17->Edit4};
        for (int i = 0; i < 4; ++i) edits[i]->Text = IntToStr(atmPositions[i]);
        Form17->ShowModal();
        return;
    }
    // Only the value 1 checks a box, and only mode 0 selects Max-Mode; every other value shows
    // unchecked or Skip_mode.
    Form12->CheckBox1->Checked = config.posExtLimit40 == 1;
    Form12->Edit1->Text = config.posExtStartText;
    Form12->CheckBox2->Checked = config.posExtShowHeader == 1;
    Form12->Edit2->Text = config.posExtEndText;
    Form12->Edit3->Text = IntToStr(config.posExtBlankMax);
    if (config.posExtBlankMode == 0)
        Form12->FlatRadioButton1->Checked = true;
    else
        Form12->FlatRadioButton2->Checked = true;
    // Starts on keyword slot 0, which also sets selectedKeywordSlot, so the first slot switch
    // there commits the right slot.
    Form12->showKeywordSlot(0);
    Form12->ShowModal();
}
