// Link choice (RS232 or TCP/IP), the TCP connection to the device and its lamp, and closing both
// links with the main window.
#include "core/tcp_link.h"
#include "core/main.h"

#include "dialogs/login.h"
#include "platform/dialogs.h"
#include "platform/netinfo.h"
#include "platform/system.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"
#include "serial/Serial.h"

#include <cstdio>

void TForm1::RadioButton1Click(TObject*) {
    // Closing reports the end at once, through WSocket1SessionClosed.
    if (FlatPanel1->Color == clGreen) WSocket1->Close();
    FlatPanel1->Visible = false;
    useSerialLink = 1;
    RS2321->Caption = mainMessages[TXT_MENU_LINK_RS232];
    Einstellungen1->Caption = mainMessages[TXT_MENU_SETTINGS];
}

void TForm1::RadioButton2Click(TObject*) {
    FlatPanel1->Visible = true;
    useSerialLink = 0;
    RS2321->Caption = mainMessages[TXT_MENU_LINK_TCP];
    Einstellungen1->Caption = mainMessages[TXT_MENU_CONNECT];
    showLocalIp();
}

void TForm1::showLocalIp() {
    if (!socketsAvailable()) {
        ShowMessage("IP - Fehler!");
        return;
    }
    String name;
    // Without a name the lookup still runs, with an empty one, and finds nothing.
    if (!localHostName(name)) MessageBeep();
    std::optional<TIPv4Address> address = firstIPv4Address(name);
    if (!address) {
        ShowMessage(";-0");
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (*address)[0], (*address)[1], (*address)[2],
                  (*address)[3]);
    ShowMessage("Local IP: " + String(text));
}

void TForm1::RS2321Click(TObject*) {
    if (RadioButton1->Checked) {
        Serial1->Active = false;
        SerExtDlg1->execute();
        // The port opens again whatever the dialog's outcome; a port that cannot be opened simply
        // stays closed, so only an exception is reported here.
        try {
            Serial1->Active = true;
        } catch (const std::exception&) {
            ShowMessage(mainMessages[TXT_PORT_SETUP_FAILED]);
        }
        return;
    }
    if (FlatPanel1->Color != clRed) {
        WSocket1->Close();
        FlatPanel1->Color = clRed;
        Einstellungen1->Caption = mainMessages[TXT_MENU_CONNECT];
        return;
    }
    if (Form15->FlatEdit1->Text.get().empty()) {
        Form15->FlatEdit1->Text = "192";
        Form15->FlatEdit2->Text = "168";
        Form15->FlatEdit3->Text = "1";
        Form15->FlatEdit4->Text = "245";
    }
    // The session handlers end the dialog when the connection comes up or the attempt fails.
    Form15->ShowModal();
}

void TForm1::WSocket1SessionConnected(TObject*, unsigned short errCode) {
    // A failed attempt is followed by WSocket1SessionClosed, which closes the dialog.
    if (errCode != 0) return;
    FlatPanel1->Color = clGreen;
    Einstellungen1->Caption = mainMessages[TXT_MENU_DISCONNECT];
    Form15->Close();
}

void TForm1::WSocket1SessionClosed(TObject*, unsigned short) {
    FlatPanel1->Color = clRed;
    Einstellungen1->Caption = mainMessages[TXT_MENU_CONNECT];
    Form15->Close();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    if (FlatPanel1->Color == clGreen) WSocket1->Close();
    if (Serial1) Serial1->Active = false;
}
