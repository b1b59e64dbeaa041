// Unit atm: the ATM Extended dialog Form17. It edits the four ATM positions; the POS dialog
// presets it, and it writes atmPositions itself.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <array>

constexpr int ATM_POSITION_MIN = 30;
constexpr int ATM_POSITION_MAX = 255;

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* owner);

    TLabel* Label1;             // "Positionen :"
    TLabel* Label6;             // "(Wertebereich 30-255)"
    TLabel* Label2;             // "BLZ"
    TLabel* Label3;             // "KTO"
    TLabel* Label4;             // "Betrag"
    TLabel* Label5;             // "Währung"
    TEdit* Edit1;               // "BLZ" position
    TEdit* Edit2;               // "KTO" position
    TEdit* Edit3;               // "Betrag" position
    TEdit* Edit4;               // "Währung" position
    TSpeedButton* SpeedButton2; // "übernehmen"
    TSpeedButton* SpeedButton1; // "abbrechen"

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
};

extern TForm17* Form17;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int ATM_MESSAGE_COUNT = 1;

extern std::array<String, ATM_MESSAGE_COUNT> atmMessages;

constexpr int TXT_ATM_RANGE = 0; // message box: a position outside 30-255
