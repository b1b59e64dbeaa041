#include "dialogs/login.h"

#include "core/main.h"
#include "core/tcp_link.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "platform/wsocket.h"

TForm15::TForm15(TComponent* owner) : TForm(owner) {
    Name = "Form15";
    Caption = "Form15";
    ClientWidth = 249;
    ClientHeight = 100;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.add<TLabel>("Label1", "IP", 16, 20, 12, 16);
    TFlatEdit** edits[] = {&FlatEdit1, &FlatEdit2, &FlatEdit3, &FlatEdit4};
    for (int i = 0; i < 4; ++i) {
        auto* e = b.add<TFlatEdit>("FlatEdit" + IntToStr(i + 1), 40 + 50 * i, 16, 33, 21);
        e->MaxLength = 3;
        e->TabOrder = i;
        *edits[i] = e;
    }
    FlatButton1 = b.add<TFlatButton>("FlatButton1", "verbinden", 40, 60, 83, 25);
    FlatButton1->TabOrder = 4;
    FlatButton2 = b.add<TFlatButton>("FlatButton2", "beenden", 140, 60, 83, 25);
    FlatButton2->TabOrder = 5;

    FlatButton1->OnClick = handler(this, &TForm15::FlatButton1Click);
    FlatButton2->OnClick = handler(this, &TForm15::FlatButton2Click);
}

namespace {

// An octet as the socket reads the address: decimal digits only ("010" is ten; "0x1", "$1", a
// sign or a blank is no octet), 999 for anything else.
int octetValue(const String& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != String::npos) return 999;
    return StrToIntDef(text, 999);
}

} // namespace

void TForm15::FlatButton1Click(TObject*) {
    // Every field is converted, whatever the earlier ones gave; text that is no number counts as
    // out of range. A negative number is no octet either.
    bool valid = true;
    for (TFlatEdit* e : {FlatEdit1, FlatEdit2, FlatEdit3, FlatEdit4}) {
        int value = octetValue(e->Text);
        if (value > 255 || value < 0) valid = false;
    }
    if (!valid) {
        ShowMessage(loginMessages[TXT_LOGIN_INVALID]);
        return;
    }
    // The texts go in as typed; the socket takes each as a decimal number.
    TWSocket* socket = Form1->WSocket1;
    socket->Addr = FlatEdit1->Text + "." + FlatEdit2->Text + "." + FlatEdit3->Text + "." + FlatEdit4->Text;
    socket->Port = IntToStr(DEVICE_TCP_PORT);
    socket->Proto = "tcp";
    // The outcome comes through the main window's session handlers, which close this dialog.
    socket->Connect();
}

void TForm15::FlatButton2Click(TObject*) {
    if (Form1->FlatPanel1->Color == clGreen)
        Form1->WSocket1->Close(); // the closed-connection handler closes the dialog
    else
        Close();
}
