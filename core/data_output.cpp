// The data output menu command: presets the data output dialog from the model and shows it; the
// dialog's take-over writes the model itself.
#include "core/main.h"

#include "dialogs/datasend.h"
#include "platform/sysutils.h"

#include <algorithm>

String byteToHex2(std::uint8_t value) {
    return IntToHex(value, 2);
}

void TForm1::Datensenden2Click(TObject*) {
    TForm11* f = Form11;
    // Checking a radio button or changing the check box runs its handler, which shows, hides,
    // enables and disables the dependent controls.
    if (dataOutputGroup[dataOutInterface] == 1)
        f->FlatRadioButton2->Checked = true;
    else
        f->FlatRadioButton1->Checked = true;
    f->FlatComboBox2->ItemIndex = dataOutputGroup[dataOutDataFormat];
    f->FlatComboBox3->ItemIndex = dataOutputGroup[dataOutBaudIndex];

    const int preset = dataOutputGroup[dataOutPreset];
    f->FlatCheckBox2->Checked = preset == 0;
    f->FlatComboBox1->Enabled = preset != 0;
    f->FlatComboBox1->ItemIndex = preset - 1;
    for (int k = 0; k < 5; ++k) {
        for (TFlatEdit* e : {f->prefixEdits[k], f->suffixEdits[k]}) {
            e->Enabled = preset == 0;
            e->Text = "";
        }
    }
    if (preset == 0) {
        const int prefixCount = std::min<int>(dataOutputGroup[dataOutPrefixCount], 5);
        const int suffixCount = std::min<int>(dataOutputGroup[dataOutSuffixCount], 5);
        for (int k = 0; k < prefixCount; ++k)
            f->prefixEdits[k]->Text = byteToHex2(dataOutputGroup[dataOutPrefix + k]);
        for (int k = 0; k < suffixCount; ++k)
            f->suffixEdits[k]->Text = byteToHex2(dataOutputGroup[dataOutSuffix + k]);
    }
    f->FlatEdit11->Text = IntToStr(moduleNumber);
    f->ShowModal();
}
