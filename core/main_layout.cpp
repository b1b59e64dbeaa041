// The main window's controls as designed: menus, data set buttons, field buttons and check
// boxes, the status display, the link choice, and the hidden parts.
#include "core/main.h"

#include "platform/builder.h"
#include "platform/sysutils.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"

// The window's own size and position come first, then the controls. connectHandlers must run last,
// because it reads members that only the create steps set: Edit1, WSocket1, Button1 and the check
// boxes.
void TForm1::createControls() {
    Name = "Form1";
    Caption = "VKM Setup";
    ClientWidth = 560;
    ClientHeight = 330;
    Position = poScreenCenter;
    BorderStyle = bsSingle;

    ControlBuilder b(this);
    createMenus(b);
    createDataSetButtons(b);
    createFieldRows(b);
    createStatusDisplay(b);
    createLinkChoice(b);
    createHiddenParts(b);
    connectHandlers();
}

void TForm1::createMenus(const ControlBuilder& b) {
    MainMenu1 = b.component<TMainMenu>("MainMenu1");
    // Assigning the menu to the form's Menu property makes it the window's menu bar.
    Menu = MainMenu1;
    TMenuItem* root = MainMenu1->Items;
    Datei = b.menuItem(root, "Datei", "&Datei");
    oeffnen1 = b.menuItem(Datei, "oeffnen1", "Ö&ffnen..."_cp);
    Speichernunter1 = b.menuItem(Datei, "Speichernunter1", "Speichern &unter...");
    b.separator(Datei, "N1");
    Beenden1 = b.menuItem(Datei, "Beenden1", "B&eenden");
    RS2321 = b.menuItem(root, "RS2321", "&PC Comport");
    Einstellungen1 = b.menuItem(RS2321, "Einstellungen1", "Einstellungen");
    b.separator(RS2321, "N2");
    Datensenden2 = b.menuItem(RS2321, "Datensenden2", "Daten senden");
    Netzwerk1 = b.menuItem(root, "Netzwerk1", "&RLX Interface");
    Halte1 = b.menuItem(Netzwerk1, "Halte1", "Haltezeiten", false);
    RS2322 = b.menuItem(Netzwerk1, "RS2322", "RS232");
    IPAdresse1 = b.menuItem(Netzwerk1, "IPAdresse1", "&IP Adresse");
    POS1 = b.menuItem(root, "POS1", "&POS         ");
    zrf1 = b.menuItem(root, "zrf1", "&ZV   ");
    BINFile1 = b.menuItem(zrf1, "BINFile1", "BIN - File...", false, false);
    Einlesen1 = b.menuItem(zrf1, "Einlesen1", "Aus ZV einlesen");
    tt1 = b.menuItem(zrf1, "tt1", "Programmieren");
    b.separator(zrf1, "N3");
    RLXUhrsetzen1 = b.menuItem(zrf1, "RLXUhrsetzen1", "Datum/Uhrzeit setzen", false);
    Monitor1 = b.menuItem(zrf1, "Monitor1", "Monitor");
    NetzScan1 = b.menuItem(zrf1, "NetzScan1", "Netz-Scan");
    b.separator(zrf1, "N4");
    ZRFInfo1 = b.menuItem(zrf1, "ZRFInfo1", "ZV - Info");
    Expert1 = b.menuItem(root, "Expert1", "&System", false);
    Zeichensatzladen1 = b.menuItem(Expert1, "Zeichensatzladen1", "&Zeichensatz laden", false);
    Videosignal1 = b.menuItem(Expert1, "Videosignal1", "&Videosignal", false);
    Firmware1 = b.menuItem(Expert1, "Firmware1", "&Firmware");
    SetAVRFuses1 = b.menuItem(Expert1, "SetAVRFuses1", "&Set AVR-Fuses");
    FirmwareInfo1 = b.menuItem(Expert1, "FirmwareInfo1", "Firmware &Info");
}

// One group, only the first enabled and down at start.
void TForm1::createDataSetButtons(const ControlBuilder& b) {
    Label35 = b.label("Label35", "Datensatz", 12, 14);
    // Pointers to the members, so that the loop can store each button into its named member. Its
    // length must equal DATA_SET_COUNT (4), or the loop would index past it.
    TSpeedButton** dataSet[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        // For d = 2 this gives the name "SpeedButton3", the caption "3" and left 80 + 56 = 136.
        // Each button is 25 wide, with a 3-pixel gap to the next.
        auto* button =
            b.add<TSpeedButton>("SpeedButton" + IntToStr(d + 1), IntToStr(d + 1), 80 + 28 * d, 8, 25, 25);
        // All four share GroupIndex 5, so pressing one releases whichever was down.
        button->GroupIndex = 5;
        // Only data set 1 can be clicked at start.
        button->Enabled = d == 0;
        *dataSet[d] = button;
    }
    // This is done after the loop, once dataSet[0] has filled SpeedButton1.
    SpeedButton1->Down = true;
}

// Field buttons and check boxes in two columns of eight, the hidden date and time boxes, the
// text screen (not shown in this window) and the edit that takes the keys.
void TForm1::createFieldRows(const ControlBuilder& b) {
    GroupBox2 = b.add<TGroupBox>("GroupBox2", 8, 40, 300, 282);
    const ControlBuilder inBox = b.inside(GroupBox2);
    // The three pointer tables must each hold DATA_FIELD_COUNT (16) entries, because the loop
    // indexes them all with the same i.
    TSpeedButton** conf[] = {&CONF1, &CONF2,  &CONF3,  &CONF4,  &CONF5,  &CONF6,  &CONF7,  &CONF8,
                             &CONF9, &CONF10, &CONF11, &CONF12, &CONF13, &CONF14, &CONF15, &CONF16};
    TFlatCheckBox** boxes[] = {&FlatCheckBox1,  &FlatCheckBox2,  &FlatCheckBox3,  &FlatCheckBox4,
                               &FlatCheckBox5,  &FlatCheckBox6,  &FlatCheckBox7,  &FlatCheckBox8,
                               &FlatCheckBox9,  &FlatCheckBox10, &FlatCheckBox11, &FlatCheckBox12,
                               &FlatCheckBox13, &FlatCheckBox14, &FlatCheckBox15, &FlatCheckBox16};
    TLabel** labels[] = {&Label1, &Label2,  &Label3,  &Label4,  &Label5,  &Label6,  &Label7,  &Label8,
                         &Label9, &Label10, &Label11, &Label12, &Label13, &Label14, &Label15, &Label16};
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        // For i = 11, the column is 11/8 = 1, so left is 8 + 146 = 154. The row is 11%8 = 3, so
        // top is 20 + 96 = 116. The button then sits at 174 and the box at 202. The last row ends
        // at 244 + 2 + 20 = 266, inside the group box's 282.
        int left = 8 + (i / 8) * 146, top = 20 + (i % 8) * 32;
        String number = IntToStr(i + 1);
        *labels[i] = inBox.label("Label" + number, i < 9 ? " " + number : number, left, top + 4);
        *conf[i] = inBox.add<TSpeedButton>("CONF" + number, "...", left + 20, top, 24, 24);
        *boxes[i] = inBox.add<TFlatCheckBox>("FlatCheckBox" + number, left + 48, top + 2, 92, 20);
        // Down the first column, then the second, as the fields are numbered.
        (*boxes[i])->TabOrder = i;
        (*conf[i])->OnClick = handler(this, &TForm1::CONF1Click);
        (*boxes[i])->OnClick = handler(this, &TForm1::FlatCheckBox1Click);
    }
    FlatCheckBox17 = b.add<TFlatCheckBox>("FlatCheckBox17", "Datum", 316, 250, 100, 20);
    FlatCheckBox17->Visible = false;
    FlatCheckBox18 = b.add<TFlatCheckBox>("FlatCheckBox18", "Uhrzeit", 316, 270, 100, 20);
    FlatCheckBox18->Visible = false;
    FlatCheckBox19 =
        b.add<TFlatCheckBox>("FlatCheckBox19", "automatische Sommer- / Winterzeit", 316, 290, 230, 20);
    // The box is checked here, before connectHandlers gives it FlatCheckBox19Click.
    FlatCheckBox19->Checked.setQuietly(true);
    FlatCheckBox19->Visible = false;

    // 40 x 16 cells of 16 x 30 pixels.
    GroupBox1 = b.add<TGroupBox>("GroupBox1", 8, 340, 8 + 16 * SCREEN_COLUMNS + 8, 16 + 30 * SCREEN_ROWS + 8);
    // The group box comes out 8+640+8 = 656 wide and 16+480+8 = 504 high. Its top of 340 is below
    // the 330-pixel client area.
    GroupBox1->Visible = false;
    Edit1 = b.add<TEdit>("Edit1", 0, 0, 1, 1);
    // A click on a cell gives it the keyboard; Tab never stops on an edit nobody sees.
    Edit1->TabStop = false;
}

// The device's interface settings and hold times as last loaded or set.
void TForm1::createStatusDisplay(const ControlBuilder& b) {
    GroupBox3 = b.add<TGroupBox>("GroupBox3", " ZV - Schnittstelle ", 316, 40, 236, 130);
    const ControlBuilder link = b.inside(GroupBox3);
    // Caption labels sit at x = 10 and their value labels at x = 110, in rows 20 pixels apart. The
    // value labels start empty.
    Label20 = link.label("Label20", "Handshake : ", 10, 22);
    Label19 = link.label("Label19", "", 110, 22);
    Label22 = link.label("Label22", "Datenformat : ", 10, 42);
    Label21 = link.label("Label21", "", 110, 42);
    Label30 = link.label("Label30", "Baudrate : ", 10, 62);
    Label23 = link.label("Label23", "", 110, 62);
    Label31 = link.label("Label31", "IP :", 10, 82);
    Label32 = link.label("Label32", "", 110, 82);
    Label33 = link.label("Label33", "Port :", 10, 102);
    Label34 = link.label("Label34", "", 110, 102);

    GroupBox4 = b.add<TGroupBox>("GroupBox4", " Haltezeiten ", 316, 220, 236, 70);
    // The whole hold time box starts hidden.
    GroupBox4->Visible = false;
    const ControlBuilder hold = b.inside(GroupBox4);
    Label24 = hold.label("Label24", "Daten : ", 10, 22);
    Label25 = hold.label("Label25", "", 110, 22);
    Label26 = hold.label("Label26", "s", 150, 22);
    // Only the data row is hidden on its own. The relay row stays visible inside GroupBox4, so it
    // appears as soon as the box does.
    for (TLabel* l : {Label24, Label25, Label26}) l->Visible = false;
    Label27 = hold.label("Label27", "Relais :", 10, 42);
    Label28 = hold.label("Label28", "", 110, 42);
    Label29 = hold.label("Label29", "s", 150, 42);
}

// Link choice, connection lamp, and the two links with the serial port-settings dialog.
void TForm1::createLinkChoice(const ControlBuilder& b) {
    RadioButton1 = b.add<TFlatRadioButton>("RadioButton1", "RS232", 320, 182, 70, 20);
    // RS232 is the selected link at start. It is set before RadioButton1Click is connected.
    RadioButton1->Checked.setQuietly(true);
    RadioButton2 = b.add<TFlatRadioButton>("RadioButton2", "TCP/IP", 400, 182, 80, 20);
    FlatPanel1 = b.add<TFlatPanel>("FlatPanel1", 486, 187, 10, 10);
    // The 10x10 panel to the right of the radio buttons is red and hidden at start.
    FlatPanel1->Color = clRed;
    FlatPanel1->Visible = false;
    // The device's serial link (device_link.cpp); the port-settings dialog below works on it.
    createSerialLink();
    // The device's TCP link: a raw byte stream whose events come through the message loop.
    WSocket1 = b.component<TWSocket>("WSocket1");
    WSocket1->Proto = "tcp";
    WSocket1->LineMode = false;
    WSocket1->MultiThreaded = false;
    // With any local address and port "0", the system picks the local interface and port when
    // connecting.
    WSocket1->LocalAddr = "0.0.0.0";
    WSocket1->LocalPort = "0";
    SerExtDlg1 = b.component<TSerExtDlg>("SerExtDlg1");
    // This needs createSerialLink above to have run first, so that Serial1 is already set when the
    // dialog takes it.
    SerExtDlg1->Serial = Serial1;
    SerExtDlg1->PositionDlg = poScreenCenter;
}

// Hidden buttons, timers and file dialogs.
void TForm1::createHiddenParts(const ControlBuilder& b) {
    // Button1 gets no caption. All three buttons start hidden, and of them only Button1 gets a
    // click handler in connectHandlers.
    Button1 = b.add<TButton>("Button1", 320, 220, 75, 25);
    Button1->Visible = false;
    Button2 = b.add<TButton>("Button2", "Set AVR-Fuses", 400, 220, 75, 25);
    Button2->Visible = false;
    Button3 = b.add<TButton>("Button3", "--> RLX", 480, 220, 75, 25);
    Button3->Visible = false;

    Timer1 = b.component<TTimer>("Timer1");
    // Both timers are created disabled, with intervals of 2 s and 0.2 s.
    Timer1->Enabled = false;
    Timer1->Interval = 2000;
    Timer2 = b.component<TTimer>("Timer2");
    Timer2->Enabled = false;
    Timer2->Interval = 200;

    // The helper returns the pointer it was given, with its own type, so one lambda serves both
    // TOpenDialog and TSaveDialog.
    auto dialog = [](auto* d, const String& filter) {
        d->Filter = filter;
        return d;
    };
    // The filter holds description|pattern pairs: configuration files, .rlx files and all files.
    const String configFilter = "Konfiguration (*.vkm)|*.vkm|RLX-Datei (*.rlx)|*.rlx|Alle Dateien (*.*)|*.*";
    OpenDialog1 = dialog(b.component<TOpenDialog>("OpenDialog1"), configFilter);
    SaveDialog1 = dialog(b.component<TSaveDialog>("SaveDialog1"), configFilter);
    OpenDialog2 = dialog(b.component<TOpenDialog>("OpenDialog2"), "BIN - File (*.bin)|*.bin");
    OpenDialog3 = dialog(b.component<TOpenDialog>("OpenDialog3"), "Zeichensatz (*.zsz)|*.zsz");
    OpenDialog4 = dialog(b.component<TOpenDialog>("OpenDialog4"), "Firmware (*.ldr)|*.ldr");
}

void TForm1::connectHandlers() {
    Beenden1->OnClick = handler(this, &TForm1::Beenden1Click);
    NetzScan1->OnClick = handler(this, &TForm1::NetzScan1Click);
    OnClose = handler(this, &TForm1::FormClose);
    OnCreate = handler(this, &TForm1::FormCreate);
    OnKeyDown = handler(this, &TForm1::FormKeyDown);
    OnKeyPress = handler(this, &TForm1::FormKeyPress);
    Edit1->OnKeyDown = handler(this, &TForm1::FormKeyDown);
    Edit1->OnKeyPress = handler(this, &TForm1::FormKeyPress);
    // All four data set buttons share one click handler.
    for (TSpeedButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        b->OnClick = handler(this, &TForm1::SpeedButton1Click);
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
    // The Einstellungen1 item, not the RS2321 menu itself, runs RS2321Click.
    Einstellungen1->OnClick = handler(this, &TForm1::RS2321Click);
    Datensenden2->OnClick = handler(this, &TForm1::Datensenden2Click);
    Halte1->OnClick = handler(this, &TForm1::Halte1Click);
    RS2322->OnClick = handler(this, &TForm1::RS2322Click);
    IPAdresse1->OnClick = handler(this, &TForm1::IPAdresse1Click);
    // TCP session start, end and incoming bytes all go to the form's handlers.
    WSocket1->OnSessionConnected = handler(this, &TForm1::WSocket1SessionConnected);
    WSocket1->OnSessionClosed = handler(this, &TForm1::WSocket1SessionClosed);
    WSocket1->OnDataAvailable = handler(this, &TForm1::WSocket1DataAvailable);
}
