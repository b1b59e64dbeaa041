#include "dialogs/info.h"

#include "core/main.h"

namespace {

TLabel* label(TForm* form, const String& name, const String& caption, int left, int top) {
    auto* l = new TLabel(form);
    l->Name = name;
    l->SetBounds(left, top, 10, 16);
    l->Parent = form;
    l->Caption = caption;
    return l;
}

} // namespace

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    Name = "Form7";
    Caption = "ZV - Info";
    ClientWidth = 320;
    ClientHeight = 150;
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;

    const String dashes = "----------------------";
    Label1 = label(this, "Label1", "Filename : ", 16, 16);
    Label2 = label(this, "Label2", dashes, 150, 16);
    Label3 = label(this, "Label3", "Programmierdatum : ", 16, 40);
    Label4 = label(this, "Label4", dashes, 150, 40);
    Label5 = label(this, "Label5", "Netzwerk", 16, 64);
    Label6 = label(this, "Label6", dashes, 150, 64);
    Label7 = label(this, "Label7", dashes, 16, 88);
    Button1 = new TButton(this);
    Button1->Name = "Button1";
    Button1->SetBounds(122, 116, 75, 25);
    Button1->Parent = this;
    Button1->Caption = "OK";

    Button1->OnClick = handler(this, &TForm7::Button1Click);
    OnKeyDown = handler(this, &TForm7::FormKeyDown);
}

void TForm7::Button1Click(TObject*) {
    Close();
}

// The service menu stays hidden from ordinary users; one key in this window opens it for the run.
void TForm7::FormKeyDown(TObject*, unsigned short& key, TShiftState) {
    if (key == SYSTEM_MENU_KEY) Form1->Expert1->Visible = true;
}
