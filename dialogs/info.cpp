/*
 * Information window with an OK button that closes it and a key handler that reveals the main
 * window's system menu.
 */
#include "dialogs/info.h"

#include "core/main.h"
#include "platform/builder.h"

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    Name = "Form7";
    Caption = "ZV - Info";
    ClientWidth = 320;
    ClientHeight = 150;
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    // Keys reach the form before the focused OK button, so FormKeyDown sees them whichever control
    // has focus.
    KeyPreview = true;

    ControlBuilder b(this);
    const String dashes = "----------------------";
    Label1 = b.label("Label1", "Filename : ", 16, 16);
    Label2 = b.label("Label2", dashes, 150, 16);
    Label3 = b.label("Label3", "Programmierdatum : ", 16, 40);
    Label4 = b.label("Label4", dashes, 150, 40);
    Label5 = b.label("Label5", "Netzwerk", 16, 64);
    Label6 = b.label("Label6", dashes, 150, 64);
    Label7 = b.label("Label7", dashes, 16, 88);
    Button1 = b.add<TButton>("Button1", "OK", 122, 116, 75, 25);

    Button1->OnClick = handler(this, &TForm7::Button1Click);
    OnKeyDown = handler(this, &TForm7::FormKeyDown);
}

void TForm7::Button1Click(TObject*) {
    Close();
}

// The service menu stays hidden from ordinary users; one key in this window opens it for the run.
void TForm7::FormKeyDown(TObject*, unsigned short& key, TShiftState) {
    // The shift state is ignored, and nothing shown here hides the menu again.
    if (key == SYSTEM_MENU_KEY) Form1->Expert1->Visible = true;
}
