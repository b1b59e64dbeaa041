#include "dialogs/schnittstelle.h"

#include "core/main.h"
#include "platform/builder.h"

namespace {

// The boxes are editable, but typed text selects an item or keeps the selection; a box has no
// item only for a preset index outside its list. The model then keeps what it had, since the
// status display and the device need an index inside the list.
void takeIndex(std::int32_t& member, const TFlatComboBox* box) {
    if (box->ItemIndex >= 0) member = box->ItemIndex;
}

} // namespace

TForm5::TForm5(TComponent* owner) : TForm(owner) {
    Name = "Form5";
    Caption = "ZV - Schnittstelle";
    ClientWidth = 236;
    ClientHeight = 132;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    FlatComboBox1 = b.list<TFlatComboBox>("FlatComboBox1", 112, 12, 108, 21, {"none", "RTS/CTS"});
    FlatComboBox2 = b.list<TFlatComboBox>("FlatComboBox2", 112, 40, 108, 21,
                                          {"8 none", "7 odd", "7 even", "8 odd", "8 even"});
    // Right-aligned by their leading blanks.
    FlatComboBox3 = b.list<TFlatComboBox>("FlatComboBox3", 112, 68, 108, 21,
                                          {"    1200", "    2400", "    4800", "    9600", "  14400",
                                           "  19200", "  28800", "  38400", "  57600", "115200"});
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 16, 100, 96, 25);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 124, 100, 96, 25);
    Label1 = b.label("Label1", "Handshake", 16, 16);
    Label2 = b.label("Label2", "Datenformat", 16, 44);
    Label3 = b.label("Label3", "Baudrate", 16, 72);

    SpeedButton1->OnClick = handler(this, &TForm5::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm5::SpeedButton2Click);
}

void TForm5::SpeedButton1Click(TObject*) {
    Close();
}

void TForm5::SpeedButton2Click(TObject*) {
    takeIndex(config.deviceHandshake, FlatComboBox1);
    takeIndex(config.deviceDataFormat, FlatComboBox2);
    takeIndex(config.deviceBaudIndex, FlatComboBox3);
    Close();
}
