#include "dialogs/pos.h"

#include "platform/sysutils.h"

#include <vector>

TForm9* Form9 = nullptr;
std::array<String, POS_MESSAGE_COUNT> posMessages;

namespace {

TLabel* label(TForm* form, const String& name, const String& caption, int left, int top,
              bool visible = true) {
    auto* l = createControl<TLabel>(form, name, left, top, 10, 16);
    l->Caption = caption;
    l->Visible = visible;
    return l;
}

// The option lists: preset and read back like the visible controls, but never shown.
TFlatComboBox* hiddenList(TForm* form, const String& name, int left, int top, std::vector<String> items) {
    auto* c = createControl<TFlatComboBox>(form, name, left, top, 120, 21);
    c->Style = csDropDownList;
    c->Items.Assign(items);
    c->Visible = false;
    return c;
}

std::vector<String> oneToSixteen() {
    std::vector<String> items;
    for (int n = 1; n <= 16; ++n) items.push_back(IntToStr(n));
    return items;
}

} // namespace

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    Name = "Form9";
    Caption = "POS";
    ClientWidth = 298;
    ClientHeight = 87;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    Label1 = label(this, "Label1", "Kassen Nr.:", 16, 16);
    FlatEdit3 = createControl<TFlatEdit>(this, "FlatEdit3", 110, 12, 40, 21);
    FlatEdit3->MaxLength = 2;
    FlatEdit3->Text = "1";
    FlatComboBox1 = hiddenList(this, "FlatComboBox1", 110, 100, oneToSixteen());
    FlatComboBox1->ItemIndex = 0;
    Label2 = label(this, "Label2", "Anfangszeile", 16, 104, false);
    Label3 = label(this, "Label3", "Anzahl Zeilen", 16, 132, false);
    FlatComboBox2 = hiddenList(this, "FlatComboBox2", 110, 128, oneToSixteen());
    FlatComboBox2->ItemIndex = 0;
    Label4 = label(this, "Label4", "Modus", 16, 160, false);
    FlatComboBox3 = hiddenList(this, "FlatComboBox3", 110, 156, {"auf", "ab"});
    FlatComboBox3->ItemIndex = 0;
    Panel1 = createControl<TPanel>(this, "Panel1", 240, 100, 2, 80);
    Panel1->Visible = false;
    Label5 = label(this, "Label5", "Hintergrund", 256, 104, false);
    FlatComboBox4 = hiddenList(this, "FlatComboBox4", 350, 100,
                               {"Kein", "(reserviert)", "Alles", "nur Zeichen", "nur in beschr. Zeilen"});
    FlatComboBox5 =
        hiddenList(this, "FlatComboBox5", 350, 128, {"1 (hell)", "2", "3", "4", "5", "6", "7 (dunkel)"});
    FlatComboBox6 = hiddenList(this, "FlatComboBox6", 350, 156,
                               {"weiß"_cp, "lichtgrau", "rot", "gelb", "blau", "grün"_cp, "grau", "schwarz"});
    Label6 = label(this, "Label6", "Transparenz", 256, 132, false);
    Label7 = label(this, "Label7", "Farbe", 256, 160, false);

    SpeedButton1 = createControl<TSpeedButton>(this, "SpeedButton1", 16, 54, 100, 25);
    SpeedButton1->Caption = "abbrechen";
    SpeedButton2 = createControl<TSpeedButton>(this, "SpeedButton2", 182, 54, 100, 25);
    SpeedButton2->Caption = "übernehmen"_cp;
    Panel2 = createControl<TPanel>(this, "Panel2", 8, 44, 282, 2);
    SpeedButton3 = createControl<TSpeedButton>(this, "SpeedButton3", 182, 12, 100, 25);
    SpeedButton3->Caption = "Extended";
}
