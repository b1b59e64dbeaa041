// Unit SerAddons: the port-settings dialog and the component that runs it for a TSerial.
#pragma once

#include "platform/forms.h"
#include "platform/serial_port.h"
#include "serial/Serial.h"

class TSerExtDlg : public TComponent {
public:
    explicit TSerExtDlg(TComponent* owner);

    TSerial* Serial = nullptr; // not owned
    platform::DCB lastDCB;     // the DCB the last run showed
    TPosition PositionDlg = poDesigned;
    int LeftDlg = 0;
    int TopDlg = 0;

    // Runs the dialog for Serial (the caller closes the port first); true when confirmed.
    bool execute();
};

struct TCOMSetupData {
    int portNumber = 1;
    platform::DCB dcb;
    int recBufSize = 2048;
    int trmBufSize = 2048;
    TPosition Position = poDesigned;
    int Left = 0;
    int Top = 0;
    TWinControl* parent = nullptr;
};

inline constexpr const char* PARITY_NAMES[5] = {"none", "odd", "even", "mark", "space"};
inline constexpr const char* STOP_BITS_NAMES[3] = {"1", "1,5", "2"};

class TFormCOMSetup : public TForm {
public:
    explicit TFormCOMSetup(TComponent* owner);

    TLabel* LabelPort;
    TComboBox* ComboBoxPort;
    TGroupBox* GroupBoxFormat;
    TLabel* LabelBaudrate;
    TComboBox* ComboBoxBaudrate;
    TLabel* LabelDatabit;
    TComboBox* ComboBoxDatabit;
    TLabel* LabelParity;
    TComboBox* ComboBoxParity;
    TLabel* LabelStop;
    TComboBox* ComboBoxStop;
    TGroupBox* GroupBoxHandshake;
    TCheckBox* CheckBoxRTSCTS;
    TCheckBox* CheckBoxDTRDSR;
    TCheckBox* CheckBoxSoft;
    TGroupBox* GroupBoxBuffer;
    TLabel* LabelBufR;
    TEdit* EditBufR;
    TUpDown* UpDown1;
    TLabel* LabelBufT;
    TEdit* EditBufT;
    TUpDown* UpDown2;
    TButton* ButtonOk;
    TButton* ButtonAbort;

    int portNumber = 1;
    int recBufSize = 2048;
    int trmBufSize = 2048;
    platform::DCB editDCB;

    struct SavedControls {
        int port = -1, baudrate = -1, databit = -1, parity = -1, stop = -1;
        bool rtsCts = false, dtrDsr = false, soft = false;
        String bufR, bufT;
        int upDown1 = 0, upDown2 = 0;
    } savedControls;

    // Loads the record, shows the dialog modally and on OK copies the edited values back.
    bool editSettings(TCOMSetupData& data);

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void UpDown1Click(TObject* sender, TUDBtnType button);
    void UpDown2Click(TObject* sender, TUDBtnType button);
    void ButtonOkClick(TObject* sender);
    void ButtonAbortClick(TObject* sender);
};

extern TFormCOMSetup* FormCOMSetup;
