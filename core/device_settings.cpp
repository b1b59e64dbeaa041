// The menu handlers of the device's own settings: hold times, serial interface, network address.
// Each presets its dialog from the model and shows it modally; the hold-time and interface
// dialogs write the model themselves, the address dialog answers through its Tag.
#include "core/main.h"

#include "dialogs/haltezeit.h"
#include "dialogs/ip.h"
#include "dialogs/schnittstelle.h"
#include "platform/sysutils.h"

void TForm1::Halte1Click(TObject*) {
    Form4->FlatEdit1->Text = IntToStr(config.holdTimeData);
    Form4->FlatEdit2->Text = IntToStr(config.holdTimeRelay);
    Form4->ShowModal();
    showHoldTimes();
}

namespace {

// The box shows the model's item, or nothing for an index outside its list; text typed at an
// earlier opening goes either way.
void presetItem(TFlatComboBox* box, std::int32_t index) {
    box->Text = "";
    box->ItemIndex = index;
}

} // namespace

void TForm1::RS2322Click(TObject*) {
    presetItem(Form5->FlatComboBox1, config.deviceHandshake);
    presetItem(Form5->FlatComboBox2, config.deviceDataFormat);
    presetItem(Form5->FlatComboBox3, config.deviceBaudIndex);
    Form5->ShowModal();
    showInterfaceSettings();
}

void TForm1::IPAdresse1Click(TObject*) {
    TFlatEdit* const address[] = {Form8->FlatEdit1, Form8->FlatEdit2, Form8->FlatEdit3, Form8->FlatEdit4};
    TFlatEdit* const mask[] = {Form8->FlatEdit6, Form8->FlatEdit7, Form8->FlatEdit8, Form8->FlatEdit9};
    for (int j = 0; j < 4; ++j) {
        address[j]->Text = IntToStr(config.deviceIp[j]);
        mask[j]->Text = IntToStr(config.deviceNetmask[j]);
    }
    Form8->FlatEdit5->Text = IntToStr(config.devicePort);
    Form8->Tag = 0;
    Form8->ShowModal();
    if (Form8->Tag != 1) return;

    // The dialog has let only texts through that convert; all are converted before any is
    // stored, so the model is never left half taken over.
    std::int32_t ip[4], netmask[4];
    for (int j = 0; j < 4; ++j) {
        ip[j] = StrToInt(address[j]->Text);
        netmask[j] = StrToInt(mask[j]->Text);
    }
    const std::int32_t port = StrToInt(Form8->FlatEdit5->Text);
    for (int j = 0; j < 4; ++j) {
        config.deviceIp[j] = ip[j];
        config.deviceNetmask[j] = netmask[j];
    }
    config.devicePort = port;
    splitPortDigits(config.devicePort);
    // The labels show the texts as typed ("010" stays "010"), until the next full refresh.
    Label32->Caption =
        address[0]->Text + "." + address[1]->Text + "." + address[2]->Text + "." + address[3]->Text;
    Label34->Caption = Form8->FlatEdit5->Text;
}
