// Unit pos_extd: the POS Extended dialog Form12. It edits how the device finds a receipt's start
// and end in the POS data, how it treats runs of blanks, the 40-character limit and ten keywords
// with an action each. The POS dialog presets it from the model; it writes the model itself.
#pragma once

#include "core/model.h"
#include "platform/controls.h"
#include "platform/forms.h"

#include <array>
#include <cstdint>

constexpr int KEYWORD_ACTION_COUNT = 8; // "keine" .. "Relais 3 sek."
constexpr int POS_BLANK_MAX_LIMIT = 20;

class TForm12 : public TForm {
public:
    explicit TForm12(TComponent* owner);

    TLabel* Label1;                     // "Startdefinition :"
    TEdit* Edit1;                       // start definition
    TLabel* Label2;                     // "Endedefinition :"
    TEdit* Edit2;                       // end definition
    TLabel* Label3;                     // "Allgemein :"
    TCheckBox* CheckBox1;               // "Begrenzung auf 40 Zeichen/Zeile"
    TCheckBox* CheckBox2;               // "Header einblenden" (invisible)
    TLabel* Label5;                     // "Leerzeichendefinition :"
    TLabel* Label6;                     // "max. Anzahl (1-20)"
    TEdit* Edit3;                       // blank count
    TFlatRadioButton* FlatRadioButton1; // "Max-Mode"
    TFlatRadioButton* FlatRadioButton2; // "Skip_mode"
    TLabel* Label7;                     // "Schlüsselwortdefinition :"
    TSpeedButton *AKTION1, *AKTION2, *AKTION3, *AKTION4, *AKTION5, *AKTION6, *AKTION7, *AKTION8, *AKTION9,
        *AKTION10;  // keyword slots "1".."10", one of them down
    TEdit* Edit4;   // keyword of the selected slot
    TLabel* Label8; // "Aktion :"
    TRadioButton *AKT1, *AKT2, *AKT3, *AKT4, *AKT5, *AKT6, *AKT7, *AKT8; // the action; AKT2..AKT5 invisible
    TSpeedButton* SpeedButton1;                                          // "abbrechen"
    TSpeedButton* SpeedButton2;                                          // "übernehmen"

    // Built by FormCreate, in the order of their numbers.
    std::array<TSpeedButton*, POS_KEYWORD_COUNT> keywordSlotButtons{};
    std::array<TRadioButton*, KEYWORD_ACTION_COUNT> keywordActionButtons{};

    void FormCreate(TObject* sender);
    void AKTION1Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);

    // Shows keyword slot k (0..9) of the model: its button down, its text and its action.
    void showKeywordSlot(int k);

private:
    // The checked action button's index; -1 when none is checked.
    int checkedAction() const;
    // Edit4 and the action into keyword slot k of the model.
    void commitKeywordSlot(int k);
};

extern TForm12* Form12;

// The slot whose keyword Edit4 shows (0..9).
extern std::int32_t selectedKeywordSlot;
