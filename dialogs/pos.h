// Unit pos: the POS dialog Form9. It edits the receipt settings of the POS variant or the
// currency code of the ATM variant; the image file decoder chooses the layout. Its Tag is the
// accept flag: the caller sets it to 0, "übernehmen" sets it to 1.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <array>

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);

    TLabel* Label1;               // "Kassen Nr.:" (register number, or currency code in the ATM layout)
    TFlatEdit* FlatEdit3;         // register number or currency code
    TFlatComboBox* FlatComboBox1; // "Anfangszeile" 1..16 (hidden)
    TLabel* Label2;               // "Anfangszeile" (hidden)
    TLabel* Label3;               // "Anzahl Zeilen" (hidden)
    TFlatComboBox* FlatComboBox2; // "Anzahl Zeilen" 1..16 (hidden)
    TLabel* Label4;               // "Modus" (hidden)
    TFlatComboBox* FlatComboBox3; // "auf", "ab" (hidden)
    TPanel* Panel1;               // vertical separator (hidden)
    TLabel* Label5;               // "Hintergrund" (hidden)
    TFlatComboBox* FlatComboBox4; // background (hidden)
    TFlatComboBox* FlatComboBox5; // transparency (hidden)
    TFlatComboBox* FlatComboBox6; // colour (hidden)
    TLabel* Label6;               // "Transparenz" (hidden)
    TLabel* Label7;               // "Farbe" (hidden)
    TSpeedButton* SpeedButton1;   // "abbrechen"
    TSpeedButton* SpeedButton2;   // "übernehmen"
    TPanel* Panel2;               // horizontal separator above the buttons
    TSpeedButton* SpeedButton3;   // "Extended"

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
};

extern TForm9* Form9;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int POS_MESSAGE_COUNT = 5;

extern std::array<String, POS_MESSAGE_COUNT> posMessages;

constexpr int TXT_POS_ROWS_INVALID = 0; // message box: the receipt block would end below screen line 16
constexpr int TXT_POS_CAPTION = 1;      // caption of TForm9 and of menu POS1, POS variant
constexpr int TXT_ATM_CAPTION = 2;      // caption of TForm9 and of menu POS1, ATM variant
constexpr int TXT_POS_NUMBER_LABEL = 3; // TForm9's Label1, POS variant (register number)
constexpr int TXT_ATM_NUMBER_LABEL = 4; // TForm9's Label1, ATM variant (currency code)
