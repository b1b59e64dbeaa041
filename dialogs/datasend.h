// Unit datasend: the data output dialog Form11. It edits how the device passes received data
// fields on (interface, baud rate and data format of the output, the framing of each field, the
// module number). The main window presets it; "übernehmen" writes the model itself, and the
// caller reads nothing back.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm11 : public TForm {
public:
    explicit TForm11(TComponent* owner);

    TSpeedButton* SpeedButton1; // "abbrechen"
    TSpeedButton* SpeedButton2; // "übernehmen"
    TLabel* Label3;             // "Baudrate"
    TFlatComboBox* FlatComboBox3;
    TFlatCheckBox* FlatCheckBox1; // "Enable" (hidden, never read)
    TLabel* Label1;               // "Zeichen vor Datenfeld (hex.)"
    TLabel* Label2;               // "Zeichen nach Datenfeld (hex.)"
    TFlatEdit* FlatEdit1;         // prefix byte 1
    TFlatEdit* FlatEdit2;         // suffix byte 1
    TPanel* Panel1;
    TFlatRadioButton* FlatRadioButton1;                        // "RS 232"
    TFlatRadioButton* FlatRadioButton2;                        // "RS 232 && RS 485"
    TFlatEdit *FlatEdit3, *FlatEdit4, *FlatEdit5, *FlatEdit6;  // prefix bytes 2..5
    TFlatEdit *FlatEdit7, *FlatEdit8, *FlatEdit9, *FlatEdit10; // suffix bytes 2..5
    TFlatCheckBox* FlatCheckBox2;                              // "Individual"
    TFlatComboBox* FlatComboBox1;                              // presets
    TLabel* Label4;                                            // "Datenformat"
    TFlatComboBox* FlatComboBox2;
    TSpeedButton* SpeedButton3; // "->"
    TLabel* Label5;             // "Modul - Nr.:"
    TFlatEdit* FlatEdit11;

    // The hex fields by byte: prefixEdits[k] holds prefix byte k + 1 (FlatEdit1, FlatEdit3 ..
    // FlatEdit6), suffixEdits[k] suffix byte k + 1 (FlatEdit2, FlatEdit7 .. FlatEdit10).
    TFlatEdit* prefixEdits[5] = {};
    TFlatEdit* suffixEdits[5] = {};

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    void FlatRadioButton1Click(TObject* sender);
    void FlatRadioButton2Click(TObject* sender);
    void FlatCheckBox2Click(TObject* sender);
    void FlatEdit1KeyPress(TObject* sender, char& key);
    void FlatEdit2KeyPress(TObject* sender, char& key);
    void FlatEdit3KeyPress(TObject* sender, char& key);
    void FlatEdit4KeyPress(TObject* sender, char& key);
    void FlatEdit5KeyPress(TObject* sender, char& key);
    void FlatEdit6KeyPress(TObject* sender, char& key);
    void FlatEdit7KeyPress(TObject* sender, char& key);
    void FlatEdit8KeyPress(TObject* sender, char& key);
    void FlatEdit9KeyPress(TObject* sender, char& key);
    void FlatEdit10KeyPress(TObject* sender, char& key);
};

extern TForm11* Form11;

// A hexadecimal digit's value: "0"-"9" 0-9, "A"-"F" and "a"-"f" 10-15 (anything else 0).
int hexDigitValue(char c);
// What a key typed into a hex field is: 0 reject, 1 hexadecimal digit, 2 backspace.
int hexKeyFilter(char key);

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int DATASEND_MESSAGE_COUNT = 1;

extern std::array<String, DATASEND_MESSAGE_COUNT> datasendMessages;

constexpr int TXT_DATASEND_MESSAGE = 0; // the module number is not a number from 0 to 255
