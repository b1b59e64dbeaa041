// The main window's controls as designed: menus, data set buttons, field buttons and check
// boxes, the status display, the link choice, and the hidden parts.
#include "core/main.h"

#include "platform/sysutils.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"

namespace {

TMenuItem* menuItem(TComponent* owner, TMenuItem* parent, const String& name, const String& caption,
                    bool visible = true, bool enabled = true) {
    auto* item = new TMenuItem(owner);
    item->Name = name;
    item->Caption = caption;
    item->Visible = visible;
    item->Enabled = enabled;
    parent->Add(item);
    return item;
}

TMenuItem* separator(TComponent* owner, TMenuItem* parent, const String& name) {
    return menuItem(owner, parent, name, "-");
}

} // namespace

TLabel* TForm1::addLabel(TWinControl* parent, const String& name, const String& caption, int left, int top) {
    auto* l = createControl<TLabel>(this, parent, name, left, top, 10, 16);
    l->Caption = caption;
    return l;
}

void TForm1::createControls() {
    Name = "Form1";
    Caption = "VKM Setup";
    ClientWidth = 560;
    ClientHeight = 330;
    Position = poScreenCenter;
    BorderStyle = bsSingle;

    // Menus.
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    Menu = MainMenu1;
    TMenuItem* root = MainMenu1->Items;
    Datei = menuItem(this, root, "Datei", "&Datei");
    oeffnen1 = menuItem(this, Datei, "oeffnen1", "Ö&ffnen..."_cp);
    Speichernunter1 = menuItem(this, Datei, "Speichernunter1", "Speichern &unter...");
    separator(this, Datei, "N1");
    Beenden1 = menuItem(this, Datei, "Beenden1", "B&eenden");
    RS2321 = menuItem(this, root, "RS2321", "&PC Comport");
    Einstellungen1 = menuItem(this, RS2321, "Einstellungen1", "Einstellungen");
    separator(this, RS2321, "N2");
    Datensenden2 = menuItem(this, RS2321, "Datensenden2", "Daten senden");
    Netzwerk1 = menuItem(this, root, "Netzwerk1", "&RLX Interface");
    Halte1 = menuItem(this, Netzwerk1, "Halte1", "Haltezeiten", false);
    RS2322 = menuItem(this, Netzwerk1, "RS2322", "RS232");
    IPAdresse1 = menuItem(this, Netzwerk1, "IPAdresse1", "&IP Adresse");
    POS1 = menuItem(this, root, "POS1", "    &POS    ");
    zrf1 = menuItem(this, root, "zrf1", "    &ZV    ");
    BINFile1 = menuItem(this, zrf1, "BINFile1", "BIN - File...", false, false);
    Einlesen1 = menuItem(this, zrf1, "Einlesen1", "Aus ZV einlesen");
    tt1 = menuItem(this, zrf1, "tt1", "Programmieren");
    separator(this, zrf1, "N3");
    RLXUhrsetzen1 = menuItem(this, zrf1, "RLXUhrsetzen1", "Datum/Uhrzeit setzen", false);
    Monitor1 = menuItem(this, zrf1, "Monitor1", "Monitor");
    NetzScan1 = menuItem(this, zrf1, "NetzScan1", "Netz-Scan");
    separator(this, zrf1, "N4");
    ZRFInfo1 = menuItem(this, zrf1, "ZRFInfo1", "ZV - Info");
    Expert1 = menuItem(this, root, "Expert1", "&System", false);
    Zeichensatzladen1 = menuItem(this, Expert1, "Zeichensatzladen1", "&Zeichensatz laden", false);
    Videosignal1 = menuItem(this, Expert1, "Videosignal1", "&Videosignal", false);
    Firmware1 = menuItem(this, Expert1, "Firmware1", "&Firmware");
    SetAVRFuses1 = menuItem(this, Expert1, "SetAVRFuses1", "&Set AVR-Fuses");
    FirmwareInfo1 = menuItem(this, Expert1, "FirmwareInfo1", "Firmware &Info");

    // Data set buttons: one group, only the first enabled and down at start.
    Label35 = addLabel(this, "Label35", "Datensatz", 12, 14);
    TSpeedButton** dataSet[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        auto* b =
            createControl<TSpeedButton>(this, this, "SpeedButton" + IntToStr(d + 1), 80 + 28 * d, 8, 25, 25);
        b->Caption = IntToStr(d + 1);
        b->GroupIndex = 5;
        b->Enabled = d == 0;
        *dataSet[d] = b;
    }
    SpeedButton1->Down = true;

    // Field buttons and check boxes, two columns of eight.
    GroupBox2 = createControl<TGroupBox>(this, this, "GroupBox2", 8, 40, 300, 282);
    TSpeedButton** conf[] = {&CONF1, &CONF2,  &CONF3,  &CONF4,  &CONF5,  &CONF6,  &CONF7,  &CONF8,
                             &CONF9, &CONF10, &CONF11, &CONF12, &CONF13, &CONF14, &CONF15, &CONF16};
    TFlatCheckBox** boxes[] = {&FlatCheckBox1,  &FlatCheckBox2,  &FlatCheckBox3,  &FlatCheckBox4,
                               &FlatCheckBox5,  &FlatCheckBox6,  &FlatCheckBox7,  &FlatCheckBox8,
                               &FlatCheckBox9,  &FlatCheckBox10, &FlatCheckBox11, &FlatCheckBox12,
                               &FlatCheckBox13, &FlatCheckBox14, &FlatCheckBox15, &FlatCheckBox16};
    TLabel** labels[] = {&Label1, &Label2,  &Label3,  &Label4,  &Label5,  &Label6,  &Label7,  &Label8,
                         &Label9, &Label10, &Label11, &Label12, &Label13, &Label14, &Label15, &Label16};
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        int left = 8 + (i / 8) * 146, top = 20 + (i % 8) * 32;
        String number = IntToStr(i + 1);
        *labels[i] = addLabel(GroupBox2, "Label" + number, i < 9 ? " " + number : number, left, top + 4);
        *conf[i] = createControl<TSpeedButton>(this, GroupBox2, "CONF" + number, left + 20, top, 24, 24);
        (*conf[i])->Caption = "...";
        *boxes[i] = createControl<TFlatCheckBox>(this, GroupBox2, "FlatCheckBox" + number, left + 48, top + 2,
                                                 92, 20);
    }
    FlatCheckBox17 = createControl<TFlatCheckBox>(this, this, "FlatCheckBox17", 316, 250, 100, 20);
    FlatCheckBox17->Caption = "Datum";
    FlatCheckBox17->Visible = false;
    FlatCheckBox18 = createControl<TFlatCheckBox>(this, this, "FlatCheckBox18", 316, 270, 100, 20);
    FlatCheckBox18->Caption = "Uhrzeit";
    FlatCheckBox18->Visible = false;
    FlatCheckBox19 = createControl<TFlatCheckBox>(this, this, "FlatCheckBox19", 316, 290, 230, 20);
    FlatCheckBox19->Caption = "automatische Sommer- / Winterzeit";
    FlatCheckBox19->Checked.setQuietly(true);
    FlatCheckBox19->Visible = false;

    // The text screen: 40 x 16 cells of 16 x 30 pixels, not shown in this window.
    GroupBox1 = createControl<TGroupBox>(this, this, "GroupBox1", 8, 340, 8 + 16 * SCREEN_COLUMNS + 8,
                                         16 + 30 * SCREEN_ROWS + 8);
    GroupBox1->Visible = false;
    Edit1 = createControl<TEdit>(this, this, "Edit1", 0, 0, 1, 1);

    // Status display.
    GroupBox3 = createControl<TGroupBox>(this, this, "GroupBox3", 316, 40, 236, 130);
    GroupBox3->Caption = " ZV - Schnittstelle ";
    Label20 = addLabel(GroupBox3, "Label20", "Handshake : ", 10, 22);
    Label19 = addLabel(GroupBox3, "Label19", "", 110, 22);
    Label22 = addLabel(GroupBox3, "Label22", "Datenformat : ", 10, 42);
    Label21 = addLabel(GroupBox3, "Label21", "", 110, 42);
    Label30 = addLabel(GroupBox3, "Label30", "Baudrate : ", 10, 62);
    Label23 = addLabel(GroupBox3, "Label23", "", 110, 62);
    Label31 = addLabel(GroupBox3, "Label31", "IP :", 10, 82);
    Label32 = addLabel(GroupBox3, "Label32", "", 110, 82);
    Label33 = addLabel(GroupBox3, "Label33", "Port :", 10, 102);
    Label34 = addLabel(GroupBox3, "Label34", "", 110, 102);

    GroupBox4 = createControl<TGroupBox>(this, this, "GroupBox4", 316, 220, 236, 70);
    GroupBox4->Caption = " Haltezeiten ";
    GroupBox4->Visible = false;
    Label24 = addLabel(GroupBox4, "Label24", "Daten : ", 10, 22);
    Label25 = addLabel(GroupBox4, "Label25", "", 110, 22);
    Label26 = addLabel(GroupBox4, "Label26", "s", 150, 22);
    for (TLabel* l : {Label24, Label25, Label26}) l->Visible = false;
    Label27 = addLabel(GroupBox4, "Label27", "Relais :", 10, 42);
    Label28 = addLabel(GroupBox4, "Label28", "", 110, 42);
    Label29 = addLabel(GroupBox4, "Label29", "s", 150, 42);

    // Link choice and connection lamp.
    RadioButton1 = createControl<TFlatRadioButton>(this, this, "RadioButton1", 320, 182, 70, 20);
    RadioButton1->Caption = "RS232";
    RadioButton1->Checked.setQuietly(true);
    RadioButton2 = createControl<TFlatRadioButton>(this, this, "RadioButton2", 400, 182, 80, 20);
    RadioButton2->Caption = "TCP/IP";
    FlatPanel1 = createControl<TFlatPanel>(this, this, "FlatPanel1", 486, 187, 10, 10);
    FlatPanel1->Color = clRed;
    FlatPanel1->Visible = false;
    // The device's serial link (device_link.cpp); the port-settings dialog below works on it.
    createSerialLink();
    // The device's TCP link: a raw byte stream whose events come through the message loop.
    WSocket1 = new TWSocket(this);
    WSocket1->Name = "WSocket1";
    WSocket1->Proto = "tcp";
    WSocket1->LineMode = false;
    WSocket1->MultiThreaded = false;
    WSocket1->LocalAddr = "0.0.0.0";
    WSocket1->LocalPort = "0";
    // The serial port-settings dialog, for Serial1.
    SerExtDlg1 = new TSerExtDlg(this);
    SerExtDlg1->Name = "SerExtDlg1";
    SerExtDlg1->Serial = Serial1;
    SerExtDlg1->PositionDlg = poScreenCenter;

    // Hidden buttons, timers and file dialogs.
    Button1 = createControl<TButton>(this, this, "Button1", 320, 220, 75, 25);
    Button1->Visible = false;
    Button2 = createControl<TButton>(this, this, "Button2", 400, 220, 75, 25);
    Button2->Caption = "Set AVR-Fuses";
    Button2->Visible = false;
    Button3 = createControl<TButton>(this, this, "Button3", 480, 220, 75, 25);
    Button3->Caption = "--> RLX";
    Button3->Visible = false;

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->Enabled = false;
    Timer1->Interval = 2000;
    Timer2 = new TTimer(this);
    Timer2->Name = "Timer2";
    Timer2->Enabled = false;
    Timer2->Interval = 200;

    auto dialog = [](auto* d, const String& name, const String& filter) {
        d->Name = name;
        d->Filter = filter;
        return d;
    };
    OpenDialog1 = dialog(new TOpenDialog(this), "OpenDialog1", "RLX-Datei (*.rlx)|*.rlx");
    SaveDialog1 = dialog(new TSaveDialog(this), "SaveDialog1", "RLX-Datei (*.rlx)|*.rlx");
    OpenDialog2 = dialog(new TOpenDialog(this), "OpenDialog2", "BIN - File (*.bin)|*.bin");
    OpenDialog3 = dialog(new TOpenDialog(this), "OpenDialog3", "Zeichensatz (*.zsz)|*.zsz");
    OpenDialog4 = dialog(new TOpenDialog(this), "OpenDialog4", "Firmware (*.ldr)|*.ldr");

    // Handlers.
    Beenden1->OnClick = handler(this, &TForm1::Beenden1Click);
    NetzScan1->OnClick = handler(this, &TForm1::NetzScan1Click);
    OnClose = handler(this, &TForm1::FormClose);
    OnCreate = handler(this, &TForm1::FormCreate);
    OnKeyDown = handler(this, &TForm1::FormKeyDown);
    OnKeyPress = handler(this, &TForm1::FormKeyPress);
    Edit1->OnKeyDown = handler(this, &TForm1::FormKeyDown);
    Edit1->OnKeyPress = handler(this, &TForm1::FormKeyPress);
    for (TSpeedButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        b->OnClick = handler(this, &TForm1::SpeedButton1Click);
    for (TSpeedButton** b : conf) (*b)->OnClick = handler(this, &TForm1::CONF1Click);
    for (TFlatCheckBox** b : boxes) (*b)->OnClick = handler(this, &TForm1::FlatCheckBox1Click);
    FlatCheckBox17->OnClick = handler(this, &TForm1::FlatCheckBox1Click);
    FlatCheckBox18->OnClick = handler(this, &TForm1::FlatCheckBox1Click);
    FlatCheckBox19->OnClick = handler(this, &TForm1::FlatCheckBox19Click);
    Button1->OnClick = handler(this, &TForm1::Button1Click);
    wireDeviceLink();
    oeffnen1->OnClick = handler(this, &TForm1::oeffnen1Click);
    Speichernunter1->OnClick = handler(this, &TForm1::Speichernunter1Click);
    BINFile1->OnClick = handler(this, &TForm1::BINFile1Click);
    POS1->OnClick = handler(this, &TForm1::POS1Click);
    RadioButton1->OnClick = handler(this, &TForm1::RadioButton1Click);
    RadioButton2->OnClick = handler(this, &TForm1::RadioButton2Click);
    Einstellungen1->OnClick = handler(this, &TForm1::RS2321Click);
    Datensenden2->OnClick = handler(this, &TForm1::Datensenden2Click);
    WSocket1->OnSessionConnected = handler(this, &TForm1::WSocket1SessionConnected);
    WSocket1->OnSessionClosed = handler(this, &TForm1::WSocket1SessionClosed);
    WSocket1->OnDataAvailable = handler(this, &TForm1::WSocket1DataAvailable);
}
