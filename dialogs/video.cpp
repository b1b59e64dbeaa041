/*
 * Builds the video signal dialog: four numeric edits with spin buttons and five check boxes, all
 * preset to the designed values. One ValueRange per edit bounds both the spin steps and the send
 * check; the send check refuses the whole request with a message if any value falls outside
 * 0..max. settingsShown reads the dialog into one VideoSettings, which both the send and the reset
 * button hand to sendVideoRequest.
 */
#include "dialogs/video.h"

#include "core/protocol.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

#include <algorithm>

namespace {

// The bounds the send check and the spin buttons share. A text that is no number counts as
// `noNumber` at the send check, which lies outside the range.
struct ValueRange {
    // The largest accepted value; the lower bound is 0.
    int max;
    int step;
    int upActsTo; // the up button acts on 0..upActsTo
    // Must lie above max, so that a text that is no number fails inRange.
    int noNumber;
};
// Brightness example: 253 up gives min(258, 255) = 255; at 255, up does nothing, as 255 exceeds
// upActsTo 254.
constexpr ValueRange BRIGHTNESS{255, 5, 254, 999};
constexpr ValueRange CONTRAST{255, 5, 254, 999};
// With upActsTo equal to max, up at the maximum rewrites the same value, since min(max + 20, max)
// = max.
constexpr ValueRange CHROMA{CHROMA_MAX, 20, CHROMA_MAX, 9999};
constexpr ValueRange LUMA{LUMA_MAX, 20, LUMA_MAX, 9999};

// The designed values, which the reset button brings back.
const char* const DESIGNED_TEXTS[] = {"128", "128", "750", "1630"};
// One tick per check box, in order; the fifth, the PLL switch, is used only when the dialog is
// built.
constexpr bool DESIGNED_TICKS[] = {false, false, true, true, false};

bool inRange(int value, const ValueRange& r) {
    return value >= 0 && value <= r.max;
}

// A spin click reads its edit strictly: a text that is no number raises, and the edit stays.
void spinUp(TEdit* edit, const ValueRange& r) {
    const int value = StrToInt(edit->Text);
    // A value outside 0..upActsTo, such as a typed 300 for brightness, leaves the edit unchanged.
    if (value >= 0 && value <= r.upActsTo) edit->Text = IntToStr(std::min(value + r.step, r.max));
}

void spinDown(TEdit* edit, const ValueRange& r) {
    const int value = StrToInt(edit->Text);
    // Down acts on 1..max and stops at 0: 3 with step 5 gives max(-2, 0) = 0, while 0 itself is
    // left alone.
    if (value >= 1 && value <= r.max) edit->Text = IntToStr(std::max(value - r.step, 0));
}

// What the dialog shows now; the request sends exactly this when the device accepts, whatever is
// typed meanwhile.
VideoSettings settingsShown(const TForm10& f) {
    VideoSettings v;
    // A text that is no number becomes noNumber, which the send check refuses.
    v.brightness = StrToIntDef(f.Edit1->Text, BRIGHTNESS.noNumber);
    v.contrast = StrToIntDef(f.Edit2->Text, CONTRAST.noNumber);
    v.chroma = StrToIntDef(f.Edit3->Text, CHROMA.noNumber);
    v.luma = StrToIntDef(f.Edit4->Text, LUMA.noNumber);
    v.videoOff = f.CheckBox1->Checked;
    v.testPicture = f.CheckBox2->Checked;
    v.colourOn = f.CheckBox3->Checked;
    v.colourAuto = f.CheckBox4->Checked;
    v.pllAuto = f.CheckBox5->Checked;
    return v;
}

} // namespace

TForm10::TForm10(TComponent* owner) : TForm(owner) {
    Name = "Form10";
    Caption = "Videosignal";
    ClientWidth = 174;
    ClientHeight = 294;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    struct Value {
        TLabel** label;
        TEdit** edit;
        TSpinButton** spin;
        const char* caption;
        int maxLength;
    } values[] = {{&Label1, &Edit1, &CSpinButton1, "Helligkeit", 3},
                  {&Label2, &Edit2, &CSpinButton2, "Kontrast", 3},
                  {&Label3, &Edit3, &CSpinButton3, "Chroma", 4},
                  {&Label4, &Edit4, &CSpinButton4, "Luma", 4}};
    // Layout: the value rows at 8, 40, 72 and 104 leave top at 136. The boxes at 136 to 224 leave
    // 246, and 8 more put the buttons at 254, ending at 279 inside the 294-pixel client area.
    int top = 8;
    for (int i = 0; i < 4; ++i, top += 32) {
        const String n = IntToStr(i + 1);
        *values[i].label = b.label("Label" + n, values[i].caption, 8, top + 4);
        *values[i].edit = b.add<TEdit>("Edit" + n, 84, top, 50, 22);
        (*values[i].edit)->Text = DESIGNED_TEXTS[i];
        (*values[i].edit)->MaxLength = values[i].maxLength;
        *values[i].spin = b.add<TSpinButton>("CSpinButton" + n, 138, top, 18, 22);
    }

    struct Box {
        TCheckBox** box;
        const char* caption;
    } boxes[] = {{&CheckBox1, "Videosignal aus"},
                 {&CheckBox2, "Testbild aktiv"},
                 {&CheckBox3, "Farbe an"},
                 {&CheckBox4, "Farbe automatisch"},
                 {&CheckBox5, "PLL - Automatik"}};
    for (int i = 0; i < 5; ++i, top += 22) {
        *boxes[i].box = b.add<TCheckBox>("CheckBox" + IntToStr(i + 1), boxes[i].caption, 8, top, 158, 20);
        (*boxes[i].box)->Checked.setQuietly(DESIGNED_TICKS[i]);
    }

    top += 8;
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 8, top, 70, 25);
    SpeedButton3 = b.add<TSpeedButton>("SpeedButton3", "R", 84, top, 25, 25);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "------>", 114, top, 52, 25);

    SpeedButton1->OnClick = handler(this, &TForm10::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm10::SpeedButton2Click);
    SpeedButton3->OnClick = handler(this, &TForm10::SpeedButton3Click);
    CSpinButton1->OnUpClick = handler(this, &TForm10::CSpinButton1UpClick);
    CSpinButton1->OnDownClick = handler(this, &TForm10::CSpinButton1DownClick);
    CSpinButton2->OnUpClick = handler(this, &TForm10::CSpinButton2UpClick);
    CSpinButton2->OnDownClick = handler(this, &TForm10::CSpinButton2DownClick);
    CSpinButton3->OnUpClick = handler(this, &TForm10::CSpinButton3UpClick);
    CSpinButton3->OnDownClick = handler(this, &TForm10::CSpinButton3DownClick);
    CSpinButton4->OnUpClick = handler(this, &TForm10::CSpinButton4UpClick);
    CSpinButton4->OnDownClick = handler(this, &TForm10::CSpinButton4DownClick);
}

void TForm10::SpeedButton1Click(TObject*) {
    Close();
}

void TForm10::SpeedButton2Click(TObject*) {
    const VideoSettings v = settingsShown(*this);
    // Any value out of range stops the request; nothing is sent and the dialog stays open.
    if (!inRange(v.brightness, BRIGHTNESS) || !inRange(v.contrast, CONTRAST) || !inRange(v.chroma, CHROMA) ||
        !inRange(v.luma, LUMA)) {
        ShowMessage(videoMessages[TXT_VIDEO_RANGE]);
        return;
    }
    sendVideoRequest(v);
}

// Back to the designed values and sent at once; the PLL switch stays as it is.
void TForm10::SpeedButton3Click(TObject*) {
    TEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i) edits[i]->Text = DESIGNED_TEXTS[i];
    TCheckBox* const reset[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    for (int i = 0; i < 4; ++i) reset[i]->Checked = DESIGNED_TICKS[i];
    // The reset values skip the send button's range check and go out through the same request.
    sendVideoRequest(settingsShown(*this));
}

// Each spin pair passes its own edit and range to the shared spinUp and spinDown.
void TForm10::CSpinButton1UpClick(TObject*) {
    spinUp(Edit1, BRIGHTNESS);
}
void TForm10::CSpinButton1DownClick(TObject*) {
    spinDown(Edit1, BRIGHTNESS);
}
void TForm10::CSpinButton2UpClick(TObject*) {
    spinUp(Edit2, CONTRAST);
}
void TForm10::CSpinButton2DownClick(TObject*) {
    spinDown(Edit2, CONTRAST);
}
void TForm10::CSpinButton3UpClick(TObject*) {
    spinUp(Edit3, CHROMA);
}
void TForm10::CSpinButton3DownClick(TObject*) {
    spinDown(Edit3, CHROMA);
}
void TForm10::CSpinButton4UpClick(TObject*) {
    spinUp(Edit4, LUMA);
}
void TForm10::CSpinButton4DownClick(TObject*) {
    spinDown(Edit4, LUMA);
}
