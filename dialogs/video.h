// Unit video: the video signal dialog Form10. It is the only store of the video settings: its
// controls keep their values between showings. Send and reset start the video settings
// operation with the values as they are at the click.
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

    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    void CSpinButton1UpClick(TObject* sender);
    void CSpinButton1DownClick(TObject* sender);
    void CSpinButton2UpClick(TObject* sender);
    void CSpinButton2DownClick(TObject* sender);
    void CSpinButton3UpClick(TObject* sender);
    void CSpinButton3DownClick(TObject* sender);
    void CSpinButton4UpClick(TObject* sender);
    void CSpinButton4DownClick(TObject* sender);
};

extern TForm10* Form10;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int VIDEO_MESSAGE_COUNT = 1;

extern std::array<String, VIDEO_MESSAGE_COUNT> videoMessages;

constexpr int TXT_VIDEO_RANGE = 0; // message box: brightness, contrast, chroma or luma out of range

constexpr int CHROMA_MAX = 3750;
constexpr int LUMA_MAX = 4096;
