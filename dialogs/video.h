// Unit video: the video signal dialog Form10. It is the only store of the video settings; the
// receive side reads its edits and check boxes when the device accepts CMD_FLASH_VIDEO.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <array>

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4; // "Helligkeit", "Kontrast", "Chroma", "Luma"
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;      // brightness, contrast, chroma, luma
    TSpinButton *CSpinButton1, *CSpinButton2, *CSpinButton3, *CSpinButton4;
    TCheckBox* CheckBox1;       // "Videosignal aus"
    TCheckBox* CheckBox2;       // "Testbild aktiv"
    TCheckBox* CheckBox3;       // "Farbe an"
    TCheckBox* CheckBox4;       // "Farbe automatisch"
    TCheckBox* CheckBox5;       // "PLL - Automatik"
    TSpeedButton* SpeedButton1; // "abbrechen"
    TSpeedButton* SpeedButton2; // "------>": send
    TSpeedButton* SpeedButton3; // "R": reset and send
};

extern TForm10* Form10;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int VIDEO_MESSAGE_COUNT = 1;

extern std::array<String, VIDEO_MESSAGE_COUNT> videoMessages;

constexpr int TXT_VIDEO_RANGE = 0; // message box: brightness, contrast, chroma or luma out of range
