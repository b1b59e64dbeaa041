// Unit main: the main window with the device's text screen, the configuration model and the
// device link.
#pragma once

#include "core/messages.h"
#include "core/model.h"
#include "core/protocol.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"

#include <functional>
#include <vector>

class TSerial;
class ControlBuilder;
class TSerExtDlg;
class TWSocket;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* owner);
    ~TForm1() override;

    // --- menus ---
    TMainMenu* MainMenu1;
    TMenuItem* Datei;             // "&Datei"
    TMenuItem* oeffnen1;          // "Ö&ffnen..."
    TMenuItem* Speichernunter1;   // "Speichern &unter..."; its Tag is readBackDone
    TMenuItem* Beenden1;          // "B&eenden"
    TMenuItem* RS2321;            // "&PC Comport"
    TMenuItem* Einstellungen1;    // "Einstellungen"
    TMenuItem* Datensenden2;      // "Daten senden"
    TMenuItem* Netzwerk1;         // "&RLX Interface"
    TMenuItem* Halte1;            // "Haltezeiten" (invisible)
    TMenuItem* RS2322;            // "RS232"
    TMenuItem* IPAdresse1;        // "&IP Adresse"
    TMenuItem* POS1;              // "&POS         "
    TMenuItem* zrf1;              // "&ZV   "
    TMenuItem* BINFile1;          // "BIN - File..." (invisible, disabled)
    TMenuItem* Einlesen1;         // "Aus ZV einlesen"
    TMenuItem* tt1;               // "Programmieren"
    TMenuItem* RLXUhrsetzen1;     // "Datum/Uhrzeit setzen" (invisible)
    TMenuItem* Monitor1;          // "Monitor"
    TMenuItem* NetzScan1;         // "Netz-Scan"
    TMenuItem* ZRFInfo1;          // "ZV - Info"
    TMenuItem* Expert1;           // "&System" (invisible until the information window unhides it)
    TMenuItem* Zeichensatzladen1; // "&Zeichensatz laden" (invisible)
    TMenuItem* Videosignal1;      // "&Videosignal" (invisible)
    TMenuItem* Firmware1;         // "&Firmware"
    TMenuItem* SetAVRFuses1;      // "&Set AVR-Fuses"
    TMenuItem* FirmwareInfo1;     // "Firmware &Info"

    // --- data sets and fields ---
    TLabel* Label35; // "Datensatz"
    TSpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3,
        *SpeedButton4; // SpeedButton1's Tag: currentDataSet
    TGroupBox* GroupBox2;
    TSpeedButton *CONF1, *CONF2, *CONF3, *CONF4, *CONF5, *CONF6, *CONF7, *CONF8, *CONF9, *CONF10, *CONF11,
        *CONF12, *CONF13, *CONF14, *CONF15, *CONF16;
    TFlatCheckBox *FlatCheckBox1, *FlatCheckBox2, *FlatCheckBox3, *FlatCheckBox4, *FlatCheckBox5,
        *FlatCheckBox6, *FlatCheckBox7, *FlatCheckBox8, *FlatCheckBox9, *FlatCheckBox10, *FlatCheckBox11,
        *FlatCheckBox12, *FlatCheckBox13, *FlatCheckBox14, *FlatCheckBox15, *FlatCheckBox16;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
        *Label11, *Label12, *Label13, *Label14, *Label15, *Label16; // " 1".."16"
    TFlatCheckBox* FlatCheckBox17;                                  // "Datum" (invisible)
    TFlatCheckBox* FlatCheckBox18;                                  // "Uhrzeit" (invisible)
    TFlatCheckBox* FlatCheckBox19; // "automatische Sommer- / Winterzeit" (invisible)

    // --- the text screen (invisible; the cells hold the screen text and occupancy) ---
    TGroupBox* GroupBox1;
    TEdit* Edit1; // 1 x 1 pixel; takes the keys for the screen

    // --- status display ---
    TGroupBox* GroupBox3; // " ZV - Schnittstelle "; its caption shows the configuration name
    TLabel* Label20;      // "Handshake : "
    TLabel* Label19;
    TLabel* Label22; // "Datenformat : "
    TLabel* Label21;
    TLabel* Label30; // "Baudrate : "
    TLabel* Label23;
    TLabel* Label31; // "IP :"
    TLabel* Label32;
    TLabel* Label33; // "Port :"
    TLabel* Label34;
    TGroupBox* GroupBox4; // " Haltezeiten " (invisible)
    TLabel* Label24;      // "Daten : "
    TLabel* Label25;
    TLabel* Label26; // "s"
    TLabel* Label27; // "Relais :"
    TLabel* Label28;
    TLabel* Label29; // "s"

    // --- link ---
    TFlatRadioButton* RadioButton1; // "RS232"
    TFlatRadioButton* RadioButton2; // "TCP/IP"
    TFlatPanel* FlatPanel1;         // connection lamp: clRed no connection, clGreen connected
    TSerial* Serial1 = nullptr;     // its Tag is eepromCommandSent
    TWSocket* WSocket1 = nullptr;
    TSerExtDlg* SerExtDlg1 = nullptr;

    // --- hidden buttons, timers, file dialogs ---
    TButton* Button1;
    TButton* Button2; // "Set AVR-Fuses"
    TButton* Button3; // "--> RLX"
    TTimer* Timer1;   // reply time-out, 2000 ms; its Tag is blockIndex
    TTimer* Timer2;   // information delay, 200 ms
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    TOpenDialog* OpenDialog2;
    TOpenDialog* OpenDialog3;
    TOpenDialog* OpenDialog4;

    // Screen cells and control arrays, built by FormCreate.
    TPanel* cells[CELL_COUNT] = {};
    TSpeedButton* confButtons[DATA_FIELD_COUNT] = {};
    TFlatCheckBox* fieldCheckBoxes[FIELD_COUNT] = {};
    TSpeedButton* dataSetButtons[DATA_SET_COUNT] = {};

    // State kept in control Tags.
    int blockIndex() const { return Timer1->Tag; } // the block a transfer is at
    void setBlockIndex(int i) { Timer1->Tag = i; }
    bool eepromCommandSent() const; // programming: the EEPROM command went before the blocks
    void setEepromCommandSent(bool sent);
    int currentDataSet() const { return SpeedButton1->Tag; } // 0-3
    void setCurrentDataSet(int d) { SpeedButton1->Tag = d; }
    bool readBackDone() const { return Speichernunter1->Tag != 0; } // the image came from the device
    void setReadBackDone(bool done) { Speichernunter1->Tag = done ? 1 : 0; }

    // --- program entry and closing ---
    void Beenden1Click(TObject* sender);
    void NetzScan1Click(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

    // --- text screen: cells, keys, hints ---
    void FormCreate(TObject* sender);
    void FormKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);
    // The screen's group box is on the window. While it is not, its cells are a store the user
    // cannot see, which no key may change.
    bool screenShown() const;
    void refreshCellHints();

    // --- fields: check boxes, field dialog, dragging ---
    void FlatCheckBox1Click(TObject* sender);
    // Field i is on, of a type laid out as a block, and has no place yet.
    bool awaitsPlacement(int i) const;
    // When the cells of field i on the screen number its length, the block lies there: it is
    // placed, at its first cell.
    bool takeBlockOnScreen(int i);
    // Lays field i into the first free run of cells; without one it stays unplaced.
    void placeInFreeCells(int i);
    // Shows field i's check box as the model has it. Showing is not the user switching the field:
    // nothing is placed or cleared, so what is shown never depends on what was shown before.
    void showFieldBox(int i, bool checked);
    void FlatCheckBox19Click(TObject* sender);
    void CONF1Click(TObject* sender);
    void P1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void P1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void P1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Button1Click(TObject* sender);

    // --- data sets ---
    void SpeedButton1Click(TObject* sender);
    void loadDataSetView();
    // Field i's CONF button and check box by its variable type in the working view: a known type
    // is offered (true), any other is no field.
    bool offerFieldControls(int i);
    // The same, and the box checked as the field is on.
    void offerField(int i);
    // The cells' field numbers into the cell map of data set d.
    void storeCellTags(int dataSet);
    void splitPortDigits(std::int32_t port);

    // --- status display ---
    void showInterfaceSettings();
    void showHoldTimes();
    void showConfigName();
    // Everything the window shows from the message tables, built again: the configuration name,
    // the POS/ATM variant captions of a loaded image, the cell hints and the status display. The
    // start-up load of "default.vkm" runs before the language file fills the tables, so the
    // program entry calls this once the file is read.
    void refreshTableTexts();
    // The start-up load of "default.vkm" runs while the windows are still being created and
    // before the language file fills the message tables: its messages wait, in their order, and
    // the program entry shows them through this once the file is read.
    void showStartUpMessages();

    // --- configuration files and the device image ---
    void oeffnen1Click(TObject* sender);
    void Speichernunter1Click(TObject* sender);
    void BINFile1Click(TObject* sender);
    bool writeImageFile(); // false when the file could not be written whole
    void loadImageFile();
    // The POS dialog's caption and number label and the menu item POS1, by `atmVariant`.
    void showPosVariantTexts();
    // The POS or ATM variant of the image in the buffer: its ATM positions and currency code, and
    // the POS dialog's texts and limit.
    void decodeVariant();
    // The POS dialog's "Extended" button, by the variant and the image's flag for it.
    void showExtendedButton();
    void unpackDeviceImage();
    void unpackExtendedSection();

    // --- settings dialogs ---
    void Halte1Click(TObject* sender);
    void RS2322Click(TObject* sender);
    void IPAdresse1Click(TObject* sender);
    void POS1Click(TObject* sender);
    void Datensenden2Click(TObject* sender);

    // --- link choice and the TCP connection ---
    void RadioButton1Click(TObject* sender);
    void RadioButton2Click(TObject* sender);
    void showLocalIp();
    void RS2321Click(TObject* sender);
    void WSocket1SessionConnected(TObject* sender, unsigned short errCode);
    void WSocket1SessionClosed(TObject* sender, unsigned short errCode);
    void WSocket1DataAvailable(TObject* sender, unsigned short errCode);

    // --- device link: programming, the requests, the serial receive side, the reply time-out ---
    void tt1Click(TObject* sender);
    void ZRFInfo1Click(TObject* sender);
    void Einlesen1Click(TObject* sender);
    void Button2Click(TObject* sender);
    void SetAVRFuses1Click(TObject* sender);
    void Zeichensatzladen1Click(TObject* sender);
    void Videosignal1Click(TObject* sender);
    void Firmware1Click(TObject* sender);
    void RLXUhrsetzen1Click(TObject* sender);
    void FirmwareInfo1Click(TObject* sender);
    void Monitor1Click(TObject* sender);
    void Serial1RxChar(TObject* sender);
    void Timer1Timer(TObject* sender);
    void Timer2Timer(TObject* sender);
    void drainSerialInput();
    void nudgeCursor();
    // The operation steps both receive handlers share. A handler that has read `count` bytes
    // and passed its own guards hands them over; the step of deviceJob acts on their start and
    // sends what follows on `link`. Over TCP only the codes 1, 2, 3, 9, 10 and 11 have a step,
    // and the end of programming and of a firmware upload closes WSocket1 before the pause.
    void runReplyStep(DeviceLink link, const std::uint8_t* reply, int count);
    // One write: Serial1's writeBuffer, or WSocket1's Send (which raises without a connection).
    void sendOnLink(DeviceLink link, const void* data, int count);
    // Serial1RxChar's work on `count` waiting bytes that `read` takes from the receive queue.
    void handleSerialInput(int count, const std::function<int(std::uint8_t*, int)>& read);
    // Opens Serial1 for a request; false (after the message) when opening raised.
    bool openSerialForRequest(int failMessage);
    // What the running video settings operation sends once the device accepts.
    VideoSettings videoToSend;

private:
    // Shows a message of opening a configuration now, or keeps it for showStartUpMessages
    // while the start-up load runs; `show` builds its text when it runs.
    void reportLoad(std::function<void()> show);
    bool loadingAtStartUp_ = false;
    std::vector<std::function<void()>> startUpMessages_;

    void createControls();
    void createMenus(const ControlBuilder& b);
    void createDataSetButtons(const ControlBuilder& b);
    void createFieldRows(const ControlBuilder& b);
    void createStatusDisplay(const ControlBuilder& b);
    void createLinkChoice(const ControlBuilder& b);
    void createHiddenParts(const ControlBuilder& b);
    void connectHandlers();
    void createSerialLink();
    void wireDeviceLink();
    void sendOnChosenLink(const CommandFrame& frame);
    void showProgress(int max, int captionMessage);
    void discardSerialInput(int count, const std::function<int(std::uint8_t*, int)>& read);
    void programStep(DeviceLink link, const std::uint8_t* reply, int count);
    void deviceInfoStep(DeviceLink link, const std::uint8_t* reply, int count);
    void readBackStep(DeviceLink link, const std::uint8_t* reply, int count);
    void setClockStep(const std::uint8_t* reply, int count);
    void videoStep(const std::uint8_t* reply, int count);
    void uploadStep(DeviceLink link, const std::uint8_t* reply, int count, const std::uint8_t* source,
                    int blocks, int progressMessage);
    void firmwareInfoStep(const std::uint8_t* reply, int count);
    void monitorStep(const std::uint8_t* bytes, int count);
};

extern TForm1* Form1;

// A byte as exactly two upper-case hexadecimal digits, "00" to "FF".
String byteToHex2(std::uint8_t value);

// A screen cell's Tag is the number of the field it shows (1-16 data fields, then date and
// time), 0 for a text cell.
inline int cellField(const TPanel* cell) {
    return cell->Tag;
}
inline void setCellField(TPanel* cell, int field) {
    cell->Tag = field;
}
