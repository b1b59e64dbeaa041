/*
 * Edits one data field of the current data set and lays out its block of screen cells. FormShow
 * reads the field number from Tag and the longest allowed length from the device image into the
 * two globals, and FlatEdit1Change and SpeedButton2Click rely on them, so the dialog must be shown
 * before either runs. Taking over writes the field's settings into config, frees the field's old
 * cells and, for a placed field, marks its new run of cells in Form1's grid. Cancelling, or a
 * length of 0, leaves Tag at 0.
 */
#include "dialogs/felder.h"

#include "core/device_image.h"
#include "core/main.h"
#include "platform/builder.h"
#include "platform/sysutils.h"

#include <algorithm>

// The show and take-over handlers share these. maxFieldLength is a byte, so the limit is 0 to 255,
// and it is 0 when the field or data set is unknown.
std::int32_t editedField = 0;
std::uint8_t maxFieldLength = 0;

TForm2::TForm2(TComponent* owner) : TForm(owner) {
    Name = "Form2";
    Caption = "Felder";
    ClientWidth = 330;
    ClientHeight = 250;
    BorderStyle = bsDialog;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.label("Label1", "Länge"_cp, 16, 16);
    FlatEdit1 = b.add<TFlatEdit>("FlatEdit1", 140, 12, 60, 21);
    Label5 = b.label("Label5", "Offset", 16, 44);
    FlatEdit2 = b.add<TFlatEdit>("FlatEdit2", 140, 40, 60, 21);
    FlatEdit2->MaxLength = 4;
    FlatEdit2->Enabled = false;
    Label6 = b.label("Label6", "Konvertierungstyp", 16, 72);
    FlatComboBox1 = b.list<TFlatComboBox>(
        "FlatComboBox1", 140, 68, 176, 21,
        {"1 : 1", "Spiegeln", "ASC II -> HEX", "HEX -> ASC II (3 Ziffern)", "HEX -> ASC II (2 Ziffern)"});
    FlatComboBox1->Style = csDropDownList;
    FlatComboBox1->Enabled = false;
    Label7 = b.label("Label7", "Variablentyp", 16, 100);
    FlatComboBox2 =
        b.list<TFlatComboBox>("FlatComboBox2", 140, 96, 176, 21,
                              {"Daten", "Datenzähler"_cp, "DD/MM/YY", "YY/MM/DD", "MM/DD/YY", "Tag", "Monat",
                               "Jahr", "HH:MM: SS", "Stunde", "Minute", "Sekunde"});
    FlatComboBox2->Style = csDropDownList;
    FlatComboBox2->Enabled = false;
    Label20 = b.label("Label20", "Beschreibung", 16, 128);
    FlatEdit3 = b.add<TFlatEdit>("FlatEdit3", 140, 124, 176, 21);
    Label21 = b.label("Label21", "Einblendposition ", 16, 156);
    Label22 = b.label("Label22", "X :", 140, 156);
    Label2 = b.label("Label2", "0", 164, 156);
    Label2->Visible = false;
    Label23 = b.label("Label23", "Y :", 200, 156);
    Label4 = b.label("Label4", "0", 224, 156);
    Label4->Visible = false;
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 60, 200, 100, 28);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 176, 200, 100, 28);

    OnShow = handler(this, &TForm2::FormShow);
    FlatEdit1->OnChange = handler(this, &TForm2::FlatEdit1Change);
    FlatComboBox2->OnChange = handler(this, &TForm2::FlatComboBox2Change);
    SpeedButton1->OnClick = handler(this, &TForm2::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm2::SpeedButton2Click);
}

void TForm2::FormShow(TObject*) {
    editedField = fieldNumber();
    int d = Form1->currentDataSet();
    bool known = editedField >= 1 && editedField <= DATA_FIELD_COUNT && d >= 0 && d < DATA_SET_COUNT;
    // The loaded image's field table holds the longest length the device allows for the field.
    maxFieldLength = known ? deviceImage[fieldEntryOffset(d, editedField - 1) + ENTRY_LENGTH] : 0;
    // The length edit corrects itself to the maximum, so a stored length above it shows as the maximum.
    FlatEdit1->Text = known ? IntToStr(config.fieldLength[editedField - 1]) : String("0");
    FlatEdit1Change(FlatEdit1); // also when the text was already there from the last showing
}

void TForm2::FlatEdit1Change(TObject*) {
    // A text that is no number counts as 0 and is left as it is. With a maximum of 32, for
    // example, typing 40 turns the text into 32.
    if (StrToIntDef(FlatEdit1->Text, 0) > maxFieldLength) FlatEdit1->Text = IntToStr(maxFieldLength);
}

void TForm2::FlatComboBox2Change(TObject*) {
    // Items 0 and 1 leave length and offset free. The date and time formats (items 2 to 4 and 8)
    // fix the length at 6, and the single parts (items 5 to 7 and 9 to 11) fix it at 2. Both
    // groups set offset 208 and lock the edits. With no selection, nothing changes.
    switch (FlatComboBox2->ItemIndex) {
    case 0:
    case 1:
        FlatEdit1->Text = "";
        FlatEdit1->Enabled = true;
        FlatEdit2->Text = "";
        FlatEdit2->Enabled = true;
        break;
    case 2:
    case 3:
    case 4:
    case 8:
        FlatEdit1->Text = "6";
        FlatEdit1->Enabled = false;
        FlatEdit2->Text = "208";
        FlatEdit2->Enabled = false;
        break;
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
        FlatEdit1->Text = "2";
        FlatEdit1->Enabled = false;
        FlatEdit2->Text = "208";
        FlatEdit2->Enabled = false;
        break;
    default:
        break;
    }
}

void TForm2::SpeedButton1Click(TObject*) {
    // A Tag of 0 tells the caller that the field was not accepted.
    setFieldNumber(0);
    Close();
}

void TForm2::SpeedButton2Click(TObject*) {
    const int n = editedField;
    // For any other number the button does nothing and the dialog stays open.
    if (n > 0 && n <= DATA_FIELD_COUNT) {
        const int i = n - 1;
        // The block's own cells keep their text when it is laid down again; only cells it newly
        // covers are cleared.
        bool wasField[CELL_COUNT];
        for (int k = 0; k < CELL_COUNT; ++k) wasField[k] = cellField(Form1->cells[k]) == n;
        // Every cell of the field is freed here, so a field whose fieldPlaced is not 1 ends up off
        // the screen.
        freeFieldCells(n);
        config.fieldLength[i] = StrToIntDef(FlatEdit1->Text, 0);
        // An empty, zero or negative length becomes the device maximum. For example, a cleared
        // edit after choosing "Daten" gives the full length.
        if (config.fieldLength[i] < 1) config.fieldLength[i] = maxFieldLength;
        config.fieldOffset[i] = StrToIntDef(FlatEdit2->Text, 0);
        // A list that "language.txt" made shorter may have no item at the model's value: the
        // value then stays as it is.
        if (FlatComboBox1->ItemIndex >= 0) config.fieldConversion[i] = FlatComboBox1->ItemIndex;
        if (FlatComboBox2->ItemIndex >= 0) config.fieldVarType[i] = FlatComboBox2->ItemIndex;
        config.fieldColumn[i] = StrToIntDef(Label2->Caption, 0);
        config.fieldRow[i] = StrToIntDef(Label4->Caption, 0);
        config.fieldDescription[i] = FlatEdit3->Text;
        Form1->fieldCheckBoxes[i]->Caption = config.fieldDescription[i];
        if (config.fieldPlaced[i] == 1) {
            // Row and column count from 1. Row 2, column 3 gives SCREEN_COLUMNS + 3, so the block
            // starts at cell index SCREEN_COLUMNS + 2.
            config.fieldStartCell[i] = (config.fieldRow[i] - 1) * SCREEN_COLUMNS + config.fieldColumn[i];
            const int first = config.fieldStartCell[i] - 1;
            if (first >= 0 && first < CELL_COUNT) cursorCell = first;
            // A block that would run past the last cell is laid only up to it.
            for (int k = std::max(first, 0); k < first + config.fieldLength[i] && k < CELL_COUNT; ++k) {
                TPanel* cell = Form1->cells[k];
                setCellField(cell, n);
                if (!wasField[k]) cell->Caption = "";
                cell->Color = clInfoBk;
            }
        }
        Close();
        // A length of 0 is left only when the maximum is also 0; the field then counts as not
        // accepted.
        if (config.fieldLength[i] == 0) setFieldNumber(0);
    }
}

void TForm2::freeFieldCells(int n) {
    // Captions stay; only the field mark and the colour go back to those of a text cell.
    for (TPanel* cell : Form1->cells)
        if (cellField(cell) == n) {
            setCellField(cell, 0);
            cell->Color = clBtnFace;
        }
}
