// Link choice (RS232 or TCP/IP), the TCP connection to the device and its lamp, the TCP receive
// handler, and closing both links with the main window.
#include "core/tcp_link.h"
#include "core/main.h"
#include "core/protocol.h"

#include "dialogs/login.h"
#include "platform/dialogs.h"
#include "platform/netinfo.h"
#include "platform/system.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"
#include "serial/Serial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// TCP is a byte stream: a reply may come in pieces. The start of one that has not fully come
// waits here, as it would in the serial receive queue. It answers the program's last send within
// the running operation; after a further send, in another operation or on a new connection it is
// stale and goes.
struct PendingReply {
    std::uint8_t bytes[BLOCK_SIZE];
    int count = 0;
    unsigned long long sendCount = 0;
    int job = JOB_IDLE;
};
PendingReply pending;

} // namespace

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
    // The host name may map to a loopback address (Debian's /etc/hosts maps it to 127.0.1.1), so
    // an interface's own address comes first; the name lookup answers only where there is none.
    std::optional<TIPv4Address> address = networkAddress(ipv4Interfaces());
    if (!address) {
        if (!socketsAvailable()) {
            ShowMessage("IP - Fehler!");
            return;
        }
        String name;
        // Without a name the lookup still runs, with an empty one, and finds nothing.
        if (!localHostName(name)) MessageBeep();
        address = firstIPv4Address(name);
        if (!address) {
            ShowMessage(";-0");
            return;
        }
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
    pending.count = 0;
    // A failed attempt is followed by WSocket1SessionClosed, which closes the dialog.
    if (errCode != 0) return;
    FlatPanel1->Color = clGreen;
    Einstellungen1->Caption = mainMessages[TXT_MENU_DISCONNECT];
    Form15->Close();
}

void TForm1::WSocket1SessionClosed(TObject*, unsigned short) {
    pending.count = 0;
    FlatPanel1->Color = clRed;
    Einstellungen1->Caption = mainMessages[TXT_MENU_CONNECT];
    Form15->Close();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    if (FlatPanel1->Color == clGreen) WSocket1->Close();
    Serial1->Active = false;
}

void TForm1::WSocket1DataAvailable(TObject*, unsigned short) {
    std::uint8_t buffer[BLOCK_SIZE + TCP_READ_MAX];
    int count = 0;
    if (pending.count > 0 && pending.sendCount == WSocket1->SendCount() && pending.job == deviceJob) {
        std::memcpy(buffer, pending.bytes, std::size_t(pending.count));
        count = pending.count;
    }
    pending.count = 0;
    int received = WSocket1->Receive(buffer + count, TCP_READ_MAX);
    if (received > 0) count += received;

    if (useSerialLink != 0) return;
    bool awaited = Timer1->Enabled || deviceJob == JOB_MONITOR;
    if (count <= replyThreshold) {
        // Not all of the reply is here yet; the rest comes with a later event.
        if (awaited && count > 0 && count <= int(sizeof pending.bytes)) {
            std::memcpy(pending.bytes, buffer, std::size_t(count));
            pending.count = count;
            pending.sendCount = WSocket1->SendCount();
            pending.job = deviceJob;
        }
        return;
    }
    // A reply after the time-out, or after its operation ended.
    if (!awaited) return;
    // Only programming, device information, read-back, firmware upload, firmware information
    // and the monitor have a step here; what the step does not use of the bytes is dropped.
    runReplyStep(DeviceLink::Tcp, buffer, count);
}
