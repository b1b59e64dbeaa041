#include "dialogs/init.h"

#include "core/main.h"

TForm3::TForm3(TComponent* owner) : TForm(owner) {
    Name = "Form3";
    Caption = "Form3";
    OnCreate = handler(this, &TForm3::FormCreate);
}

void TForm3::FormCreate(TObject*) {
    Form1->showInterfaceSettings();
    Form1->showHoldTimes();
    Form1->showConfigName();
    for (TPanel* cell : Form1->cells) cell->ShowHint = true;
    // The open handler then reads "default.vkm" from the working folder without a dialog.
    autoLoadPending = 1;
    Form1->oeffnen1Click(this);
}
