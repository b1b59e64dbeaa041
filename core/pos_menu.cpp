// The POS menu: the POS dialog preset from the model and, when accepted, taken over.
#include "core/device_image.h"
#include "core/main.h"

#include "dialogs/pos.h"
#include "platform/sysutils.h"

#include <cstring>

namespace {

// The currency code as the edit shows it: up to three characters, ending at a byte 0 that an
// image without a code holds there.
String currencyText() {
    return String(currencyCode, strnlen(currencyCode, sizeof currencyCode));
}

// A list with nothing selected keeps the model's value: a 1-based value of 0 shows as no
// selection, and "language.txt" may have made a list shorter than the value.
void takeListValue(int setting, const TComboBox* list, int base) {
    if (list->ItemIndex >= 0) posSettings[setting] = std::uint8_t(list->ItemIndex + base);
}

void takeOverPosSettings() {
    // The dialog let only 0..99 through.
    posSettings[posRegisterNo] = std::uint8_t(StrToInt(Form9->FlatEdit3->Text));
    takeListValue(posFirstLine, Form9->FlatComboBox1, 1);
    takeListValue(posLineCount, Form9->FlatComboBox2, 1);
    takeListValue(posScrollMode, Form9->FlatComboBox3, 0);
    takeListValue(posBackground, Form9->FlatComboBox4, 0);
    takeListValue(posTransparency, Form9->FlatComboBox5, 1);
    takeListValue(posColour, Form9->FlatComboBox6, 0);
}

void takeOverAtmSettings() {
    // Characters beyond the typed ones keep their old values.
    const String text = Form9->FlatEdit3->Text;
    for (std::size_t i = 0; i < text.size() && i < sizeof currencyCode; ++i) currencyCode[i] = text[i];
    // The accepted code is the configuration's own from now on: the image holds it, so that a
    // save keeps it, as it keeps the positions.
    std::memcpy(deviceImage + IMG_CURRENCY_CODE, currencyCode, sizeof currencyCode);
    std::memcpy(deviceImage + IMG_ATM_POSITIONS, atmPositions, sizeof atmPositions);
}

} // namespace

void TForm1::POS1Click(TObject*) {
    Form9->Tag = 0;
    if (atmVariant == 0) {
        // A 1-based value of 0 shows as no selection.
        Form9->FlatEdit3->Text = IntToStr(posSettings[posRegisterNo]);
        Form9->FlatComboBox1->ItemIndex = posSettings[posFirstLine] - 1;
        Form9->FlatComboBox2->ItemIndex = posSettings[posLineCount] - 1;
        Form9->FlatComboBox3->ItemIndex = posSettings[posScrollMode];
        Form9->FlatComboBox4->ItemIndex = posSettings[posBackground];
        Form9->FlatComboBox5->ItemIndex = posSettings[posTransparency] - 1;
        Form9->FlatComboBox6->ItemIndex = posSettings[posColour];
    } else {
        Form9->FlatEdit3->Text = currencyText();
    }
    Form9->ShowModal();
    if (Form9->Tag != 1) return;
    if (atmVariant == 0)
        takeOverPosSettings();
    else
        takeOverAtmSettings();
}
