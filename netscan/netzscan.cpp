/*
 * Network scan window: it broadcasts a UDP probe, collects the devices' replies in receiveBuffer
 * until Timer1 ends the collection window, and then parses fixed-size records into grid rows
 * (device number, IP address, port, MAC). Timer2 ends the wait early with a no-reply status if
 * nothing arrives first. While "Adresse editieren" is down, the user can type over an IP cell and
 * send a set-address packet for the selected row; a confirmed reply starts a rescan. The flags
 * scanPending and setAddressPending decide what an incoming datagram means, and every path that
 * ends a wait clears both.
 */
#include "netscan/netzscan.h"

#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "platform/wsocket.h"

#include <algorithm>
#include <cstring>

namespace {
// Widths of the device, IP, port and MAC columns, in parseScanReplies' column order:
// 119+119+59+169 = 466.
constexpr int COLUMN_WIDTHS[4] = {119, 119, 59, 169};
}

TFNetzscan::TFNetzscan(TComponent* owner) : TForm(owner) {
    Name = "FNetzscan";
    Caption = "Netz-Scan";
    ClientWidth = 503;
    ClientHeight = 268;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    GroupBox1 = b.add<TGroupBox>("GroupBox1", " Netzwerkliste ", 8, 4, 487, 166);
    StringGrid1 = b.inside(GroupBox1).add<TStringGrid>("StringGrid1", 8, 20, 471, 136);
    StringGrid1->ColCount = 4;
    StringGrid1->FixedCols = 0;
    StringGrid1->FixedRows = 1;
    StringGrid1->RowCount = SCAN_GRID_ROWS;
    StringGrid1->ScrollBars = ssVertical;
    GroupBox2 = b.add<TGroupBox>("GroupBox2", " Netzwerksuche ", 8, 174, 487, 58);
    ControlBuilder search = b.inside(GroupBox2);
    // Wide enough that each caption keeps a margin inside its button.
    FlatButton8 = search.add<TFlatButton>("FlatButton8", "Liste aktualisieren", 8, 20, 128, 28);
    FlatButton5 = search.add<TFlatSpeedButton>("FlatButton5", "Adresse editieren", 142, 20, 120, 28);
    FlatButton5->GroupIndex = 2;
    FlatButton5->AllowAllUp = true;
    FlatButton6 = search.add<TFlatButton>("FlatButton6", "Adresse senden", 268, 20, 112, 28);
    // Hidden, and placed at the same spot as FlatButton6.
    FlatButton2 = search.add<TFlatButton>("FlatButton2", "Adresse übernehmen"_cp, 268, 20, 112, 28);
    FlatButton2->Visible = false;
    FlatButton1 = search.add<TFlatButton>("FlatButton1", "Schließen"_cp, 386, 20, 93, 28);
    Label1 = b.label("Label1", "Scanne Netzwerk !!!", 12, 236);
    Label1->Font.Color = clRed;
    Label1->Visible = false;
    StatusBar1 = b.add<TStatusBar>("StatusBar1", 0, 248, 503, 20);

    Timer1 = b.component<TTimer>("Timer1");
    Timer1->Enabled = false;
    // The collection window: replies keep being gathered until this timer fires.
    Timer1->Interval = SCAN_WINDOW_MS;
    Timer2 = b.component<TTimer>("Timer2");
    Timer2->Enabled = false;
    // Started together with Timer1. It is stopped by the first reply of a scan; otherwise it ends
    // the wait as "no reply".
    Timer2->Interval = SCAN_NO_REPLY_MS;
    WSocket1 = b.component<TWSocket>("WSocket1");

    OnCreate = handler(this, &TFNetzscan::FormCreate);
    OnShow = handler(this, &TFNetzscan::FormShow);
    OnClose = handler(this, &TFNetzscan::FormClose);
    FlatButton8->OnClick = handler(this, &TFNetzscan::FlatButton8Click);
    FlatButton5->OnClick = handler(this, &TFNetzscan::FlatButton5Click);
    FlatButton6->OnClick = handler(this, &TFNetzscan::FlatButton6Click);
    FlatButton2->OnClick = handler(this, &TFNetzscan::FlatButton2Click);
    FlatButton1->OnClick = handler(this, &TFNetzscan::FlatButton1Click);
    StringGrid1->OnSelectCell = handler(this, &TFNetzscan::StringGrid1SelectCell);
    WSocket1->OnDataAvailable = handler(this, &TFNetzscan::WSocket1DataAvailable);
    Timer1->OnTimer = handler(this, &TFNetzscan::Timer1Timer);
    Timer2->OnTimer = handler(this, &TFNetzscan::Timer2Timer);
}

// selectedRow -1 means no row has been chosen yet; FlatButton6Click and FlatButton2Click refuse to
// act on it.
void TFNetzscan::FormCreate(TObject*) {
    int sum = 0;
    for (int c = 0; c < 4; ++c) {
        StringGrid1->SetColWidth(c, COLUMN_WIDTHS[c]);
        sum += COLUMN_WIDTHS[c];
    }
    // 466 + 5 = 471, the width the grid was built with, so the four columns fill it.
    StringGrid1->Width = sum + 5;
    selectedRow = -1;
}

// Headers come from scanMessages, so they follow the language file. Every showing of the window
// starts a fresh scan.
void TFNetzscan::FormShow(TObject*) {
    for (int c = 0; c < 4; ++c)
        StringGrid1->SetCell(c, 0, scanMessages[std::size_t(TXT_SCAN_COL_DEVICE + c)]);
    setButtonsEnabled(true);
    FlatButton8Click(this);
}

void TFNetzscan::setButtonsEnabled(bool enabled) {
    for (TControl* c : {static_cast<TControl*>(FlatButton8), static_cast<TControl*>(FlatButton2),
                        static_cast<TControl*>(FlatButton5), static_cast<TControl*>(FlatButton6)})
        c->Enabled = enabled;
}

// The limited broadcast address reaches every device on the local segment, and both the probe and
// the set-address packet go there.
void TFNetzscan::aimSocket() {
    WSocket1->Addr = "255.255.255.255";
    WSocket1->Port = IntToStr(SCAN_PORT);
}

void TFNetzscan::information(int message) {
    MessageDlg(scanMessages[std::size_t(message)], mtInformation, mbOKOnly);
}

void TFNetzscan::FlatButton8Click(TObject*) {
    scanNetwork(false);
}

// keepStatus true leaves the status text of a confirmed set-address visible. Only rows from 1 are
// cleared, since row 0 holds the headers. RowCount goes back to SCAN_GRID_ROWS, dropping rows that
// the last parse added.
void TFNetzscan::scanNetwork(bool keepStatus) {
    for (int r = 1; r < StringGrid1->RowCount; ++r)
        for (int c = 0; c < StringGrid1->ColCount; ++c) StringGrid1->SetCell(c, r, "");
    nextRow = 1;
    if (!keepStatus) StatusBar1->SimpleText = "";
    setAddressPending = false;
    scanPending = true;
    receivedCount = 0;
    StringGrid1->RowCount = SCAN_GRID_ROWS;
    WSocket1->Proto = "udp";
    aimSocket();
    // The socket stays open between scans; replies that come after a scan are read and dropped.
    if (WSocket1->State() == wsClosed) WSocket1->Connect();
    Timer2->Enabled = true;
    Timer1->Enabled = true;
    Label1->Visible = true;
    setButtonsEnabled(false);
    WSocket1->Send(SCAN_PROBE, SCAN_PROBE_SIZE);
}

void TFNetzscan::WSocket1DataAvailable(TObject*, unsigned short) {
    std::uint8_t datagram[SCAN_BUFFER_SIZE];
    int n = WSocket1->Receive(datagram, sizeof datagram);
    if (n <= 0) return;
    // Nothing awaited: a late or stray datagram, read so that it goes.
    if (!scanPending && !setAddressPending) return;
    // Clamps to the space left in receiveBuffer. For example, with 10 bytes free and a 30-byte
    // datagram, only the first 10 bytes are kept.
    int taken = std::min(n, SCAN_BUFFER_SIZE - receivedCount);
    std::memcpy(receiveBuffer + receivedCount, datagram, std::size_t(taken));
    receivedCount += taken;
    onScanData();
}

// During a scan, data only stops the no-reply timer, and parsing waits for Timer1. During a
// set-address, each datagram is judged on the whole buffer at once.
void TFNetzscan::onScanData() {
    if (scanPending) {
        Timer2->Enabled = false; // someone answered; collecting goes on until Timer1
    } else if (setAddressPending) {
        if (judgeSetAddressReply(receiveBuffer, receivedCount) == TSetAddressReply::ScanRecord) {
            // A device's late answer to the probe: the set-address reply is still to come.
            receivedCount = 0;
            return;
        }
        Timer2->Enabled = false;
        evaluateSetAddressReply();
    }
}

// Parses only if something arrived; an empty window leaves the cleared grid as it is.
void TFNetzscan::Timer1Timer(TObject*) {
    scanPending = setAddressPending = false;
    Timer1->Enabled = false;
    Label1->Visible = false;
    setButtonsEnabled(true);
    if (receivedCount > 0) parseScanReplies();
}

// Stops Timer1 as well, so parseScanReplies does not run for this wait.
void TFNetzscan::Timer2Timer(TObject*) {
    Timer2->Enabled = false;
    StatusBar1->SimpleText = scanMessages[TXT_SCAN_NO_REPLY];
    scanPending = setAddressPending = false;
    Timer1->Enabled = false;
    Label1->Visible = false;
    setButtonsEnabled(true);
}

// Looks for a record at every byte offset. After a match it jumps SCAN_RECORD_SIZE bytes;
// otherwise it advances one byte, so bytes that form no record are passed over.
void TFNetzscan::parseScanReplies() {
    for (int i = 0; i < receivedCount;) {
        std::optional<TScanRecord> record = scanRecordAt(receiveBuffer, receivedCount, i);
        if (!record) {
            ++i;
            continue;
        }
        StringGrid1->SetCell(0, nextRow, IntToStr(int(record->deviceNumber)));
        const TScanOctets& a = record->address;
        StringGrid1->SetCell(
            1, nextRow, IntToStr(a[0]) + "." + IntToStr(a[1]) + "." + IntToStr(a[2]) + "." + IntToStr(a[3]));
        StringGrid1->SetCell(2, nextRow, IntToStr(int(record->port)));
        String mac;
        for (std::size_t k = 0; k < record->mac.size(); ++k)
            mac += (k ? ":" : "") + IntToHex(record->mac[k], 2);
        StringGrid1->SetCell(3, nextRow, mac);
        ++nextRow;
        if (nextRow > SCAN_GRID_ROWS) StringGrid1->RowCount = StringGrid1->RowCount + 1;
        StatusBar1->SimpleText = scanMessages[TXT_SCAN_DEVICE_LISTED];
        i += SCAN_RECORD_SIZE;
    }
}

// Options are recomputed on every selection. goDrawFocusSelected is always added, and goEditing is
// only set for column 1 below the header.
void TFNetzscan::StringGrid1SelectCell(TObject*, int col, int row, bool&) {
    selectedRow = row;
    TGridOptions options = StringGrid1->Options | goDrawFocusSelected;
    // Only an IP address is typed over, and only while "Adresse editieren" is down.
    if (FlatButton5->Down && col == 1 && row >= 1)
        options |= goEditing;
    else
        options &= ~goEditing;
    StringGrid1->Options = options;
}

void TFNetzscan::FlatButton5Click(TObject*) {
    // When the button goes down, nothing is done here; editing becomes possible at the next cell
    // selection.
    if (FlatButton5->Down) return;
    StringGrid1->Options = StringGrid1->Options & ~goEditing;
    // Moving away and back ends an edit in progress, so the typed address stays in its cell.
    if (StringGrid1->Row < 3) {
        StringGrid1->Row = StringGrid1->Row + 1;
        StringGrid1->Row = StringGrid1->Row - 1;
    } else {
        StringGrid1->Row = StringGrid1->Row - 1;
        StringGrid1->Row = StringGrid1->Row + 1;
    }
}

// The checks run in order: a row is chosen, its IP cell is not empty, the IP parses, and the
// device number cell parses.
void TFNetzscan::FlatButton6Click(TObject*) {
    scanPending = false;
    StatusBar1->SimpleText = "";
    receivedCount = 0;
    WSocket1->Proto = "udp";
    // Nothing is awaited until the packet has gone: a reply to a packet never sent is none.
    setAddressPending = false;
    if (selectedRow == -1) return information(TXT_SCAN_SEND_NO_ROW);
    String text = StringGrid1->Cells(1, selectedRow);
    if (text.empty()) return information(TXT_SCAN_NO_IP);
    aimSocket();
    TScanOctets address{};
    if (!checkIpText(text, address)) return information(TXT_SCAN_IP_INVALID);
    // -1 stands for an empty or non-numeric device number cell.
    int deviceNumber = StrToIntDef(StringGrid1->Cells(0, selectedRow), -1);
    if (deviceNumber == -1) return information(TXT_SCAN_DEVICE_NUMBER_INVALID);

    auto packet = setAddressPacket(deviceNumber, address);
    StatusBar1->SimpleText = scanMessages[TXT_SCAN_SET_SENT];
    setAddressPending = true;
    // Only Timer2 runs here, so onScanData evaluates the reply as soon as it arrives rather than
    // waiting for a window.
    Timer2->Enabled = true;
    if (WSocket1->State() == wsClosed) WSocket1->Connect();
    WSocket1->Send(packet.data(), int(packet.size()));
}

// Both flags are cleared first, so datagrams arriving after this verdict are dropped until the
// rescan sets scanPending.
void TFNetzscan::evaluateSetAddressReply() {
    scanPending = setAddressPending = false;
    if (judgeSetAddressReply(receiveBuffer, receivedCount) == TSetAddressReply::Confirmed) {
        StatusBar1->SimpleText = scanMessages[TXT_SCAN_SET_DONE];
        // The rescan keeps the "done" text unless it is replaced by a listed-device or no-reply
        // status.
        scanNetwork(true);
    } else {
        StatusBar1->SimpleText = scanMessages[TXT_SCAN_SET_FAILED];
    }
}

// Applies the same checks as sending, then only closes the window; the address is not stored here.
void TFNetzscan::FlatButton2Click(TObject*) {
    if (selectedRow == -1) return information(TXT_SCAN_ACCEPT_NO_ROW);
    String text = StringGrid1->Cells(1, selectedRow);
    if (text.empty()) return information(TXT_SCAN_NO_IP);
    TScanOctets address{};
    if (!checkIpText(text, address)) return information(TXT_SCAN_IP_INVALID);
    Close();
}

void TFNetzscan::FlatButton1Click(TObject*) {
    scanPending = setAddressPending = false;
    Close();
}

// Whichever way the window closes, the socket is closed and both timers are stopped. The next
// showing reconnects in scanNetwork, because the state is then wsClosed.
void TFNetzscan::FormClose(TObject*, TCloseAction&) {
    if (WSocket1->State() != wsClosed) WSocket1->Close();
    Timer1->Enabled = false;
    Label1->Visible = false;
    scanPending = setAddressPending = false;
    Timer2->Enabled = false;
}
