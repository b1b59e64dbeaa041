// Unit felder: the field dialog Form2. It edits one data field of the current data set; its Tag
// carries the field number in and, after closing, out (0 = not accepted).
#pragma once

#include "platform/forms.h"

#include <cstdint>

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);

    TLabel* Label1; // "Länge"
    TFlatEdit* FlatEdit1;
    TLabel* Label5; // "Offset"
    TFlatEdit* FlatEdit2;
    TLabel* Label6; // "Konvertierungstyp"
    TFlatComboBox* FlatComboBox1;
    TLabel* Label7; // "Variablentyp"
    TFlatComboBox* FlatComboBox2;
    TLabel* Label20; // "Beschreibung"
    TFlatEdit* FlatEdit3;
    TLabel* Label21;            // "Einblendposition "
    TLabel* Label22;            // "X :"
    TLabel* Label2;             // column of the block (invisible; carries the position through the dialog)
    TLabel* Label23;            // "Y :"
    TLabel* Label4;             // row of the block (invisible)
    TSpeedButton* SpeedButton1; // "abbrechen"
    TSpeedButton* SpeedButton2; // "übernehmen"

    void FormShow(TObject* sender);
    void FlatEdit1Change(TObject* sender);
    void FlatComboBox2Change(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    // Takes field n off the screen: its cells become free text cells.
    void freeFieldCells(int n);

    // The field number, kept in the window's Tag: set before showing, 0 after closing when the
    // field was not accepted.
    int fieldNumber() const { return Tag; }
    void setFieldNumber(int n) { Tag = n; }
};

extern TForm2* Form2;

// The field being edited (1..16) and the longest length the loaded device image allows for it.
extern std::int32_t editedField;
extern std::uint8_t maxFieldLength;
