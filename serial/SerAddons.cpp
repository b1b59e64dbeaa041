/*
 * Runs a modal port-settings dialog for a TSerial and maps its answers back to the component.
 * TSerExtDlg::execute copies the component's properties into a DCB and a TCOMSetupData record,
 * then creates the global FormCOMSetup. It hands the record to editSettings, destroys the form,
 * and writes the edited DCB fields back into the component. Inside the form, FormCreate fills the
 * port list from COMManager, and FormShow snapshots the controls before loading them from the
 * record. ButtonOkClick turns the controls back into a DCB and buffer sizes before ShowModal
 * returns. Buffer sizes are powers of two chosen with up-downs that hold the exponent.
 */
#include "serial/SerAddons.h"

#include "platform/application.h"
#include "platform/builder.h"
#include "platform/sysutils.h"

#include <bit>

// Set only while execute runs the dialog; it is null before and after, including when editSettings
// throws.
TFormCOMSetup* FormCOMSetup = nullptr;

using namespace platform;

namespace {

// A drop-down list, filled when the dialog is shown.
TComboBox* listCombo(const ControlBuilder& b, const String& name, int left, int top, int width) {
    // Every list is 24 high; csDropDownList allows only listed entries, so ItemIndex is the only
    // value read back.
    auto* c = b.add<TComboBox>(name, left, top, width, 24);
    c->Style = csDropDownList;
    return c;
}

// Base-2 logarithm for a power of two; for other sizes the lowest set bit, as the up-down shows.
int trailingZeros(int value) {
    // std::countr_zero counts the low zero bits: 2048 gives 11 and 3000 gives 3. Zero is mapped to
    // 0 explicitly, because countr_zero would return 32 for it.
    return value == 0 ? 0 : std::countr_zero(unsigned(value));
}

int indexOrNone(int value, int count) {
    // Turns a DCB field into a combo index, or -1 for no selection: ByteSize 8 gives 8 - 4 = 4,
    // which is kept because it is below 5; ByteSize 9 gives 5 and so -1.
    return value >= 0 && value < count ? value : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSerExtDlg

TSerExtDlg::TSerExtDlg(TComponent* owner) : TComponent(owner) {
    // DCBlength must hold the structure size before buildCommDCB fills the rest from the default
    // text; the result is the starting DCB when execute runs without a Serial.
    lastDCB.DCBlength = sizeof(DCB);
    buildCommDCB(DEFAULT_DCB_TEXT, lastDCB);
}

bool TSerExtDlg::execute() {
    TCOMSetupData data;
    // Only the fields the dialog edits are refreshed from the component; the rest of lastDCB keeps
    // what the previous run or the constructor left there.
    if (Serial) {
        data.portNumber = Serial->COMPort;
        // An out-of-range Baudrate index falls back to the 9600 entry, so BAUD_RATES is never read
        // past br_921600.
        lastDCB.BaudRate = uint32_t(BAUD_RATES[Serial->Baudrate <= br_921600 ? Serial->Baudrate : br_009600]);
        // DataBits is an index whose 0 stands for 4 bits, so db_8 maps to ByteSize 8; the same
        // offset of 4 is undone when the result is written back.
        lastDCB.ByteSize = uint8_t(Serial->DataBits + 4);
        lastDCB.Parity = Serial->ParityBit;
        setDCBFlag(lastDCB, DCB_fParity, Serial->ParityBit != none);
        lastDCB.StopBits = Serial->StopBits;
        setDCBFlag(lastDCB, DCB_fOutxCtsFlow, Serial->HandshakeRtsCts);
        // The RTS and DTR control fields are set to handshake mode or 0 together with the matching
        // CTS or DSR output flag; FormShow ticks a box when either is set.
        setDCBFlag(lastDCB, DCB_fRtsControl, Serial->HandshakeRtsCts ? RTS_CONTROL_HANDSHAKE : 0);
        setDCBFlag(lastDCB, DCB_fOutxDsrFlow, Serial->HandshakeDtrDsr);
        setDCBFlag(lastDCB, DCB_fDtrControl, Serial->HandshakeDtrDsr ? DTR_CONTROL_HANDSHAKE : 0);
        setDCBFlag(lastDCB, DCB_fOutX, Serial->HandshakeXOnXOff);
        setDCBFlag(lastDCB, DCB_fInX, Serial->HandshakeXOnXOff);
        data.recBufSize = Serial->BufSizeRec;
        data.trmBufSize = Serial->BufSizeTrm;
    } else {
        // Defaults used when no component is attached; nothing is written back in that case,
        // because the result block also requires Serial.
        data.portNumber = 1;
        data.recBufSize = 2048;
        data.trmBufSize = 2048;
    }
    data.dcb = lastDCB;
    data.Position = PositionDlg;
    data.Left = LeftDlg;
    data.Top = TopDlg;
    auto* ownerForm = dynamic_cast<TForm*>(Owner());
    // The dialog is parented to the owner form's own parent, when the owner is a form and has one.
    data.parent = ownerForm ? ownerForm->Parent.get() : nullptr;

    // A new form is created for every run and deleted afterwards, so the port list is rebuilt from
    // the current COMManager state each time.
    FormCOMSetup = new TFormCOMSetup(Application);
    FormCOMSetup->doCreate();
    bool result;
    // On an exception the form is freed and the global reset before the exception propagates, the
    // same cleanup as the normal path below.
    try {
        result = FormCOMSetup->editSettings(data);
    } catch (...) {
        delete FormCOMSetup;
        FormCOMSetup = nullptr;
        throw;
    }
    delete FormCOMSetup;
    FormCOMSetup = nullptr;

    if (result && Serial) {
        Serial->COMPort = data.portNumber;
        lastDCB = data.dcb;
        // Linear search of the rate table; a rate that matches no entry leaves Baudrate unchanged.
        for (int i = 0; i <= br_921600; ++i)
            if (uint32_t(BAUD_RATES[i]) == lastDCB.BaudRate) Serial->Baudrate = TBaudrate(i);
        // Each enumeration is written back only when the DCB value lies in its range, so data bits
        // outside 4..8, or parity and stop values past space and sb_2, keep the component's
        // setting.
        if (lastDCB.ByteSize >= 4 && lastDCB.ByteSize <= 8)
            Serial->DataBits = TDataBits(lastDCB.ByteSize - 4);
        if (lastDCB.Parity <= space) Serial->ParityBit = TParityBit(lastDCB.Parity);
        if (lastDCB.StopBits <= sb_2) Serial->StopBits = TStopBits(lastDCB.StopBits);
        Serial->HandshakeRtsCts = getDCBFlag(lastDCB, DCB_fOutxCtsFlow) != 0;
        Serial->HandshakeDtrDsr = getDCBFlag(lastDCB, DCB_fOutxDsrFlow) != 0;
        // The XOn/XOff property is read from fInX alone; ButtonOkClick sets fOutX and fInX
        // together, so either flag gives the same answer after an OK.
        Serial->HandshakeXOnXOff = getDCBFlag(lastDCB, DCB_fInX) != 0;
        Serial->BufSizeRec = data.recBufSize;
        Serial->BufSizeTrm = data.trmBufSize;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TFormCOMSetup

TFormCOMSetup::TFormCOMSetup(TComponent* owner) : TForm(owner) {
    Name = "FormCOMSetup";
    Caption = "Einstellungen";
    BorderStyle = bsDialog;
    ClientWidth = 388;
    ClientHeight = 292;

    // Each ControlBuilder made by inside() places its children in the coordinates of that group
    // box.
    const ControlBuilder b(this);
    LabelPort = b.add<TLabel>("LabelPort", "&Schnittstelle", 12, 16, 90, 16);
    ComboBoxPort = listCombo(b, "ComboBoxPort", 110, 12, 266);

    GroupBoxFormat = b.add<TGroupBox>("GroupBoxFormat", " Format ", 8, 44, 176, 136);
    const ControlBuilder format = b.inside(GroupBoxFormat);
    LabelBaudrate = format.add<TLabel>("LabelBaudrate", "&Baudrate", 8, 24, 90, 16);
    ComboBoxBaudrate = listCombo(format, "ComboBoxBaudrate", 88, 20, 80);
    LabelDatabit = format.add<TLabel>("LabelDatabit", "&Datenbit", 8, 52, 90, 16);
    ComboBoxDatabit = listCombo(format, "ComboBoxDatabit", 88, 48, 80);
    LabelParity = format.add<TLabel>("LabelParity", "&Paritätsbit"_cp, 8, 80, 90, 16);
    ComboBoxParity = listCombo(format, "ComboBoxParity", 88, 76, 80);
    LabelStop = format.add<TLabel>("LabelStop", "St&oppbits", 8, 108, 90, 16);
    ComboBoxStop = listCombo(format, "ComboBoxStop", 88, 104, 80);

    GroupBoxHandshake = b.add<TGroupBox>("GroupBoxHandshake", " Handshake ", 192, 44, 188, 136);
    const ControlBuilder handshake = b.inside(GroupBoxHandshake);
    CheckBoxRTSCTS = handshake.add<TCheckBox>("CheckBoxRTSCTS", "RTS/CTS-Handshake", 8, 24, 156, 20);
    CheckBoxDTRDSR = handshake.add<TCheckBox>("CheckBoxDTRDSR", "D&TR/DSR-Handshake", 8, 56, 156, 20);
    CheckBoxSoft = handshake.add<TCheckBox>("CheckBoxSoft", "&XOn/XOff-Protokoll", 8, 88, 156, 20);

    GroupBoxBuffer = b.add<TGroupBox>("GroupBoxBuffer", " Übertragungspuffer "_cp, 8, 188, 372, 60);
    const ControlBuilder buffer = b.inside(GroupBoxBuffer);
    // Each label keeps a gap before its edit; the edits hold up to seven digits (2^20).
    LabelBufR = buffer.add<TLabel>("LabelBufR", "&Empfangspuffer", 8, 26, 100, 16);
    EditBufR = buffer.add<TEdit>("EditBufR", 112, 22, 60, 22);
    EditBufR->ReadOnly = true;
    UpDown1 = buffer.add<TUpDown>("UpDown1", 172, 22, 17, 22);
    LabelBufT = buffer.add<TLabel>("LabelBufT", "Se&ndepuffer", 202, 26, 82, 16);
    EditBufT = buffer.add<TEdit>("EditBufT", 288, 22, 60, 22);
    EditBufT->ReadOnly = true;
    UpDown2 = buffer.add<TUpDown>("UpDown2", 348, 22, 17, 22);
    // Both up-downs hold the exponent of the buffer size: 4..20 means 16 to 1048576 bytes, with
    // position 11 giving 2048. Wrap false stops at the ends instead of jumping from 20 to 4.
    for (TUpDown* upDown : {UpDown1, UpDown2}) {
        upDown->Min = 4;
        upDown->Max = 20;
        upDown->Position = 11;
        upDown->Wrap = false;
    }

    ButtonOk = b.add<TButton>("ButtonOk", "&Ok", 212, 258, 80, 26);
    // ShowModal returns only after the click handler has run, so ButtonOkClick has written editDCB
    // and the sizes by the time editSettings copies them out.
    ButtonOk->ModalResult = mrOk;
    // Default and Cancel bind Enter to OK and Escape to Abbrechen.
    ButtonOk->Default = true;
    ButtonAbort = b.add<TButton>("ButtonAbort", "&Abbrechen", 300, 258, 80, 26);
    ButtonAbort->ModalResult = mrCancel;
    ButtonAbort->Cancel = true;

    OnCreate = handler(this, &TFormCOMSetup::FormCreate);
    OnShow = handler(this, &TFormCOMSetup::FormShow);
    UpDown1->OnClickButton = handler(this, &TFormCOMSetup::UpDown1Click);
    UpDown2->OnClickButton = handler(this, &TFormCOMSetup::UpDown2Click);
    ButtonOk->OnClick = handler(this, &TFormCOMSetup::ButtonOkClick);
    ButtonAbort->OnClick = handler(this, &TFormCOMSetup::ButtonAbortClick);
}

void TFormCOMSetup::FormCreate(TObject*) {
    // Items are added in portList order with no sorting, so a combo index is also a portList
    // index; ButtonOkClick relies on this when it maps the selection back to a port number.
    ComboBoxPort->Items.Clear();
    if (COMManager) {
        for (int i = 0; i < COMManager->portList->Count(); ++i) {
            // The Linux device beside the name tells two adapters apart.
            String name = COMManager->portList->Strings(i);
            std::string device = portDeviceName(COMManager->portList->Objects(i)->portNumber);
            // An empty device name leaves only the port name in the entry.
            ComboBoxPort->Items.Add(device.empty() ? name : name + "   (" + device + ")");
        }
    }
    ComboBoxPort->ItemIndex = ComboBoxPort->Items.Count() > 0 ? 0 : -1;
    // These placement values are overwritten by editSettings, which loads the caller's Position,
    // Left and Top before showing the form.
    Left = 0;
    Top = 0;
    Position = poDesigned;
}

bool TFormCOMSetup::editSettings(TCOMSetupData& data) {
    // Port numbers outside 1..26 become 1: a record holding 0 or 40 opens the dialog on port 1.
    portNumber = data.portNumber < 1 || data.portNumber > 26 ? 1 : data.portNumber;
    editDCB = data.dcb;
    recBufSize = data.recBufSize;
    trmBufSize = data.trmBufSize;
    Position = data.Position;
    Left = data.Left;
    Top = data.Top;
    // Without a parent in the record, the form keeps the Parent it already has.
    if (data.parent) Parent = data.parent;
    // Any result other than mrOk, including closing the window, leaves data untouched and returns
    // false.
    if (ShowModal() != mrOk) return false;
    data.portNumber = portNumber;
    data.dcb = editDCB;
    data.recBufSize = recBufSize;
    data.trmBufSize = trmBufSize;
    return true;
}

void TFormCOMSetup::FormShow(TObject*) {
    // The snapshot is taken before the controls are loaded, so it holds what they showed before
    // this call; ButtonAbortClick puts exactly that back.
    savedControls.port = ComboBoxPort->ItemIndex;
    savedControls.baudrate = ComboBoxBaudrate->ItemIndex;
    savedControls.databit = ComboBoxDatabit->ItemIndex;
    savedControls.parity = ComboBoxParity->ItemIndex;
    savedControls.stop = ComboBoxStop->ItemIndex;
    savedControls.rtsCts = CheckBoxRTSCTS->Checked;
    savedControls.dtrDsr = CheckBoxDTRDSR->Checked;
    savedControls.soft = CheckBoxSoft->Checked;
    savedControls.bufR = EditBufR->Text;
    savedControls.bufT = EditBufT->Text;
    savedControls.upDown1 = UpDown1->Position;
    savedControls.upDown2 = UpDown2->Position;

    // indexOfPort returns the portList index, which matches the combo index; a port missing from
    // the list leaves no selection, and ButtonOkClick then keeps portNumber.
    ComboBoxPort->ItemIndex = COMManager ? COMManager->indexOfPort(portNumber) : -1;

    ComboBoxBaudrate->Items.Clear();
    // 9600 is preselected when editDCB.BaudRate matches no table entry.
    int baudIndex = br_009600;
    for (int i = 0; i <= br_921600; ++i) {
        ComboBoxBaudrate->Items.Add(IntToStr(BAUD_RATES[i]));
        if (uint32_t(BAUD_RATES[i]) == editDCB.BaudRate) baudIndex = i;
    }
    ComboBoxBaudrate->ItemIndex = baudIndex;

    ComboBoxDatabit->Items.Clear();
    for (const char* bits : {"4", "5", "6", "7", "8"}) ComboBoxDatabit->Items.Add(bits);
    ComboBoxDatabit->ItemIndex = indexOrNone(editDCB.ByteSize - 4, 5);
    ComboBoxParity->Items.Clear();
    for (const char* name : PARITY_NAMES) ComboBoxParity->Items.Add(name);
    ComboBoxParity->ItemIndex = indexOrNone(editDCB.Parity, 5);
    ComboBoxStop->Items.Clear();
    for (const char* name : STOP_BITS_NAMES) ComboBoxStop->Items.Add(name);
    ComboBoxStop->ItemIndex = indexOrNone(editDCB.StopBits, 3);

    // A box is ticked when either the control-line mode or the flow-control flag is set, so a DCB
    // with only one of them still shows the handshake as on.
    CheckBoxRTSCTS->Checked =
        getDCBFlag(editDCB, DCB_fRtsControl) != 0 || getDCBFlag(editDCB, DCB_fOutxCtsFlow) != 0;
    CheckBoxDTRDSR->Checked =
        getDCBFlag(editDCB, DCB_fDtrControl) != 0 || getDCBFlag(editDCB, DCB_fOutxDsrFlow) != 0;
    CheckBoxSoft->Checked = getDCBFlag(editDCB, DCB_fOutX) != 0 || getDCBFlag(editDCB, DCB_fInX) != 0;

    EditBufR->Text = IntToStr(recBufSize);
    // The edit shows the exact size while the up-down gets its low-zero count. A size that is not
    // a power of two therefore stays as shown until an arrow is clicked, which replaces it with 1
    // << position.
    UpDown1->Position = trailingZeros(recBufSize);
    EditBufT->Text = IntToStr(trmBufSize);
    UpDown2->Position = trailingZeros(trmBufSize);
}

void TFormCOMSetup::UpDown1Click(TObject*, TUDBtnType) {
    // The size follows the position: position 12 gives 4096. The edit is read-only, so this is the
    // only way its text changes while the dialog is open.
    recBufSize = 1 << UpDown1->Position;
    EditBufR->Text = IntToStr(recBufSize);
}

void TFormCOMSetup::UpDown2Click(TObject*, TUDBtnType) {
    trmBufSize = 1 << UpDown2->Position;
    EditBufT->Text = IntToStr(trmBufSize);
}

void TFormCOMSetup::ButtonOkClick(TObject*) {
    // With no port selected the loaded number stays.
    int selected = ComboBoxPort->ItemIndex;
    // The combo index is used directly as a portList index, and the Count check keeps it inside
    // the list as it stands now.
    if (COMManager && selected >= 0 && selected < COMManager->portList->Count())
        portNumber = COMManager->portList->Objects(selected)->portNumber;

    // Each format field is overwritten only when its list has a selection; otherwise editDCB keeps
    // the loaded value.
    if (ComboBoxBaudrate->ItemIndex >= 0)
        editDCB.BaudRate = uint32_t(BAUD_RATES[ComboBoxBaudrate->ItemIndex]);
    if (ComboBoxDatabit->ItemIndex >= 0) editDCB.ByteSize = uint8_t(ComboBoxDatabit->ItemIndex + 4);
    if (ComboBoxParity->ItemIndex >= 0) editDCB.Parity = uint8_t(int(ComboBoxParity->ItemIndex));
    if (ComboBoxStop->ItemIndex >= 0) editDCB.StopBits = uint8_t(int(ComboBoxStop->ItemIndex));

    // All flag bits are cleared first, so every bit not set below, such as fAbortOnError, ends up
    // 0 whatever the loaded DCB held.
    editDCB.flags = 0;
    setDCBFlag(editDCB, DCB_fBinary, 1);
    // Parity checking is on for every choice except index 0, none.
    setDCBFlag(editDCB, DCB_fParity, ComboBoxParity->ItemIndex > 0);
    setDCBFlag(editDCB, DCB_fOutxCtsFlow, CheckBoxRTSCTS->Checked);
    setDCBFlag(editDCB, DCB_fOutxDsrFlow, CheckBoxDTRDSR->Checked);
    setDCBFlag(editDCB, DCB_fDtrControl, CheckBoxDTRDSR->Checked ? DTR_CONTROL_HANDSHAKE : 0);
    setDCBFlag(editDCB, DCB_fOutX, CheckBoxSoft->Checked);
    setDCBFlag(editDCB, DCB_fInX, CheckBoxSoft->Checked);
    setDCBFlag(editDCB, DCB_fRtsControl, CheckBoxRTSCTS->Checked ? RTS_CONTROL_HANDSHAKE : 0);
    // The XOn and XOff characters are fixed here, whatever the loaded DCB held.
    editDCB.XonChar = 17;
    editDCB.XoffChar = 19;

    // The edits hold only numbers written by FormShow or the up-downs, so StrToInt parses the
    // sizes shown.
    recBufSize = StrToInt(EditBufR->Text);
    trmBufSize = StrToInt(EditBufT->Text);
}

void TFormCOMSetup::ButtonAbortClick(TObject*) {
    // Puts back the snapshot from FormShow. Because this button's modal result is mrCancel,
    // editSettings returns false and none of the edited values reach the record.
    ComboBoxPort->ItemIndex = savedControls.port;
    ComboBoxBaudrate->ItemIndex = savedControls.baudrate;
    ComboBoxDatabit->ItemIndex = savedControls.databit;
    ComboBoxParity->ItemIndex = savedControls.parity;
    ComboBoxStop->ItemIndex = savedControls.stop;
    CheckBoxRTSCTS->Checked = savedControls.rtsCts;
    CheckBoxDTRDSR->Checked = savedControls.dtrDsr;
    CheckBoxSoft->Checked = savedControls.soft;
    EditBufR->Text = savedControls.bufR;
    EditBufT->Text = savedControls.bufT;
    UpDown1->Position = savedControls.upDown1;
    UpDown2->Position = savedControls.upDown2;
}
