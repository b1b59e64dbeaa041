/*
 * Builds the "Daten senden" dialog, which edits the data output part of the model: the output
 * interface, baud rate, data format, the framing bytes around each data field (a preset or up to
 * five hex bytes before and after) and the module number. Accept writes these choices into config,
 * dataOutputGroup and moduleNumber; cancel only closes. With "RS 232 && RS 485" chosen, the serial
 * lists hide and the "->" button opens the IP dialog Form14. That dialog is preset from
 * networkRecord, gateway, prefixDhcp and keepAliveMinutes, and writes back to them only when its
 * Tag is 1 afterwards.
 */
#include "dialogs/datasend.h"

#include "core/device_image.h"
#include "core/model.h"
#include "dialogs/ip_config.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

namespace {

// The upper bound of the module number field; with 0 as the lower bound, the number fits one byte.
constexpr int MODULE_NUMBER_MAX = 255;

// Only keys rated 0 are dropped, so hex digits (rated 1) and backspace (rated 2) reach the edit.
void swallowNonHex(char& key) {
    if (hexKeyFilter(key) == 0) key = 0;
}

// A hex field's byte: one digit is its value, two are high and low nibble.
std::uint8_t hexFieldByte(const String& text) {
    // For example, "A" gives 10 and "1F" gives 16*1+15 = 31; a character that is not a hex digit
    // counts as 0 through hexDigitValue.
    if (text.size() == 1) return std::uint8_t(hexDigitValue(text[0]));
    return std::uint8_t(16 * hexDigitValue(text[0]) + hexDigitValue(text[1]));
}

// The framing bytes from a row of hex fields. The count is the number of filled fields before
// the first empty one; bytes typed behind an empty field are kept but not counted.
void takeHexRow(TFlatEdit* const edits[5], int firstByte, int countIndex) {
    // The count starts at five and the fields are walked from last to first, so it ends at the
    // index of the first empty field. For example, "02", "", "0D", "", "" give count 1 and byte 2,
    // and 0x0D is stored in the third slot but not counted. Bytes behind an empty field are not
    // overwritten.
    dataOutputGroup[countIndex] = 5;
    for (int k = 5; k >= 1; --k) {
        const String text = edits[k - 1]->Text;
        if (text.empty())
            dataOutputGroup[countIndex] = std::uint8_t(k - 1);
        else
            dataOutputGroup[firstByte + k - 1] = hexFieldByte(text);
    }
}

// The port fields hold a big-endian 16-bit number of the network record.
String portText(int offset) {
    // For example, the bytes 0x12 and 0x68 show as 18*256+104 = 4712.
    return IntToStr(networkRecord[offset] * 256 + networkRecord[offset + 1]);
}
void takePort(int offset, const String& text) {
    // The high byte goes first: 4712 stores 0x12, then 0x68.
    const int value = StrToInt(text);
    networkRecord[offset] = std::uint8_t(value >> 8);
    networkRecord[offset + 1] = std::uint8_t(value);
}

} // namespace

// Either case of a hex digit maps to 0..15; any other character gives 0.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Rates a key as 2 for backspace, 1 for a hex digit of either case and 0 otherwise; swallowNonHex
// only tells 0 apart from the rest.
int hexKeyFilter(char key) {
    if (key == '\b') return 2;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f')) return 1;
    return 0;
}

TForm11::TForm11(TComponent* owner) : TForm(owner) {
    Name = "Form11";
    Caption = "Daten senden";
    ClientWidth = 420;
    ClientHeight = 290;
    BorderStyle = bsDialog;
    Position = poScreenCenter;

    ControlBuilder b(this);
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 220, 252, 100, 26);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 100, 252, 100, 26);
    Label3 = b.label("Label3", "Baudrate", 16, 52);
    FlatComboBox3 = b.list<TFlatComboBox>("FlatComboBox3", 130, 48, 100, 21,
                                          {"    1200", "    2400", "    4800", "    9600", "  14400",
                                           "  19200", "  28800", "  38400", "  57600", "115200"});
    FlatComboBox3->Style = csDropDownList;
    // Index 8 preselects 57600, the ninth entry of the list.
    FlatComboBox3->ItemIndex = 8;
    FlatCheckBox1 = b.add<TFlatCheckBox>("FlatCheckBox1", "Enable", 250, 50, 80, 20);
    FlatCheckBox1->Visible = false;
    Label1 = b.label("Label1", "Zeichen vor Datenfeld (hex.)", 16, 148);
    Label2 = b.label("Label2", "Zeichen nach Datenfeld (hex.)", 16, 176);
    FlatEdit1 = b.add<TFlatEdit>("FlatEdit1", 210, 144, 30, 21);
    FlatEdit2 = b.add<TFlatEdit>("FlatEdit2", 210, 172, 30, 21);
    Panel1 = b.add<TPanel>("Panel1", 8, 240, 404, 2);
    Panel1->BevelOuter = bvLowered;
    FlatRadioButton1 = b.add<TFlatRadioButton>("FlatRadioButton1", "RS 232", 16, 14, 110, 20);
    FlatRadioButton1->GroupIndex = 1;
    FlatRadioButton1->Checked = true;
    // In a caption, "&&" shows as a single "&" instead of marking a shortcut letter.
    FlatRadioButton2 = b.add<TFlatRadioButton>("FlatRadioButton2", "RS 232 && RS 485", 130, 14, 170, 20);
    FlatRadioButton2->GroupIndex = 1;
    FlatEdit3 = b.add<TFlatEdit>("FlatEdit3", 246, 144, 30, 21);
    FlatEdit4 = b.add<TFlatEdit>("FlatEdit4", 282, 144, 30, 21);
    FlatEdit5 = b.add<TFlatEdit>("FlatEdit5", 318, 144, 30, 21);
    FlatEdit6 = b.add<TFlatEdit>("FlatEdit6", 354, 144, 30, 21);
    FlatEdit7 = b.add<TFlatEdit>("FlatEdit7", 246, 172, 30, 21);
    FlatEdit8 = b.add<TFlatEdit>("FlatEdit8", 282, 172, 30, 21);
    FlatEdit9 = b.add<TFlatEdit>("FlatEdit9", 318, 172, 30, 21);
    FlatEdit10 = b.add<TFlatEdit>("FlatEdit10", 354, 172, 30, 21);
    FlatCheckBox2 = b.add<TFlatCheckBox>("FlatCheckBox2", "Individual", 16, 112, 100, 20);
    FlatComboBox1 =
        b.list<TFlatComboBox>("FlatComboBox1", 130, 110, 120, 21,
                              {"eneo", "Geovision", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    FlatComboBox1->Style = csDropDownList;
    Label4 = b.label("Label4", "Datenformat", 16, 80);
    FlatComboBox2 = b.list<TFlatComboBox>("FlatComboBox2", 130, 76, 100, 21,
                                          {"8 none", "7 odd", "7even", "8 odd", "8 even"});
    FlatComboBox2->Style = csDropDownList;
    SpeedButton3 = b.add<TSpeedButton>("SpeedButton3", "->", 330, 12, 50, 24);
    // The button starts disabled because RS 232 is the checked default; FlatRadioButton2Click
    // enables it.
    SpeedButton3->Enabled = false;
    Label5 = b.label("Label5", "Modul - Nr.:", 16, 208);
    FlatEdit11 = b.add<TFlatEdit>("FlatEdit11", 210, 204, 40, 21);
    // Three characters, so that every number the check admits (0 to 255) can be typed.
    FlatEdit11->MaxLength = 3;
    ActiveControl = FlatRadioButton1;

    // Each row lists its fields from left to right on screen: FlatEdit1 then 3 to 6, and FlatEdit2
    // then 7 to 10. takeHexRow stores the bytes in this order.
    TFlatEdit* prefix[5] = {FlatEdit1, FlatEdit3, FlatEdit4, FlatEdit5, FlatEdit6};
    TFlatEdit* suffix[5] = {FlatEdit2, FlatEdit7, FlatEdit8, FlatEdit9, FlatEdit10};
    for (int k = 0; k < 5; ++k) {
        prefixEdits[k] = prefix[k];
        suffixEdits[k] = suffix[k];
        for (TFlatEdit* e : {prefix[k], suffix[k]}) {
            // Two hex digits per field make exactly one byte.
            e->MaxLength = 2;
            e->FilterPastedText = true; // nothing but hex digits gets in, typed or pasted
        }
    }

    SpeedButton1->OnClick = handler(this, &TForm11::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm11::SpeedButton2Click);
    SpeedButton3->OnClick = handler(this, &TForm11::SpeedButton3Click);
    FlatRadioButton1->OnClick = handler(this, &TForm11::FlatRadioButton1Click);
    FlatRadioButton2->OnClick = handler(this, &TForm11::FlatRadioButton2Click);
    FlatCheckBox2->OnClick = handler(this, &TForm11::FlatCheckBox2Click);
    FlatEdit1->OnKeyPress = handler(this, &TForm11::FlatEdit1KeyPress);
    FlatEdit2->OnKeyPress = handler(this, &TForm11::FlatEdit2KeyPress);
    FlatEdit3->OnKeyPress = handler(this, &TForm11::FlatEdit3KeyPress);
    FlatEdit4->OnKeyPress = handler(this, &TForm11::FlatEdit4KeyPress);
    FlatEdit5->OnKeyPress = handler(this, &TForm11::FlatEdit5KeyPress);
    FlatEdit6->OnKeyPress = handler(this, &TForm11::FlatEdit6KeyPress);
    FlatEdit7->OnKeyPress = handler(this, &TForm11::FlatEdit7KeyPress);
    FlatEdit8->OnKeyPress = handler(this, &TForm11::FlatEdit8KeyPress);
    FlatEdit9->OnKeyPress = handler(this, &TForm11::FlatEdit9KeyPress);
    FlatEdit10->OnKeyPress = handler(this, &TForm11::FlatEdit10KeyPress);
}

void TForm11::SpeedButton1Click(TObject*) {
    Close();
}

void TForm11::SpeedButton2Click(TObject*) {
    // The module number is checked first, so that a refused one leaves the whole model alone.
    const int module = StrToIntDef(FlatEdit11->Text, 999);
    // The range is 0..255. Text that is not a number becomes 999 and is refused like any value
    // that is out of range.
    if (module < 0 || module > MODULE_NUMBER_MAX) {
        ShowMessage(datasendMessages[TXT_DATASEND_MESSAGE]);
        return;
    }

    // 0 stands for RS 232 and 1 for RS 232 with RS 485. The same value goes to both config and the
    // data output group.
    const std::uint8_t interface = FlatRadioButton2->Checked ? 1 : 0;
    config.imageOutInterface = interface;
    dataOutputGroup[dataOutInterface] = interface;
    // The hidden lists count too. A list without a selection keeps the value it could not show.
    if (FlatComboBox3->ItemIndex >= 0) {
        // The config keeps the baud choice as a digit character, while the group keeps the raw
        // index. For example, 57600 at index 8 stores '8' and 8.
        config.imageOutBaudChar = FlatComboBox3->ItemIndex + '0';
        dataOutputGroup[dataOutBaudIndex] = std::uint8_t(FlatComboBox3->ItemIndex);
    }
    if (FlatComboBox2->ItemIndex >= 0)
        dataOutputGroup[dataOutDataFormat] = std::uint8_t(FlatComboBox2->ItemIndex);

    if (!FlatCheckBox2->Checked) {
        // Without a selection the model's preset stays, like the lists above: "language.txt"
        // may list fewer presets than the model's; coming from "Individual" it stays 0.
        if (FlatComboBox1->ItemIndex >= 0)
            dataOutputGroup[dataOutPreset] = std::uint8_t(FlatComboBox1->ItemIndex + 1);
        // Any preset clears all ten framing bytes. The two counts keep their earlier values unless
        // the preset is 0.
        for (int k = 0; k < 5; ++k) {
            dataOutputGroup[dataOutPrefix + k] = 0;
            dataOutputGroup[dataOutSuffix + k] = 0;
        }
        // No preset chosen means no framing at all: counts kept from before would make the
        // device send that many zero bytes around every field.
        if (dataOutputGroup[dataOutPreset] == 0) {
            dataOutputGroup[dataOutPrefixCount] = 0;
            dataOutputGroup[dataOutSuffixCount] = 0;
        }
    } else {
        // Individual mode sets the preset to 0 and takes both counts and all framing bytes from
        // the two hex rows.
        dataOutputGroup[dataOutPreset] = 0;
        takeHexRow(prefixEdits, dataOutPrefix, dataOutPrefixCount);
        takeHexRow(suffixEdits, dataOutSuffix, dataOutSuffixCount);
    }

    // Stored last, only once the check at the top has passed; the cast is lossless for 0..255.
    moduleNumber = std::uint8_t(module);
    // imageOutExtraA and imageOutExtraB have no control here: they keep the values the
    // configuration file brought.
    Close();
}

void TForm11::SpeedButton3Click(TObject*) {
    TForm14* f = Form14;
    TFlatEdit* source[4] = {f->FlatEdit1, f->FlatEdit2, f->FlatEdit3, f->FlatEdit4};
    TFlatEdit* target[4] = {f->FlatEdit6, f->FlatEdit7, f->FlatEdit8, f->FlatEdit9};
    TFlatEdit* gatewayEdits[4] = {f->FlatEdit13, f->FlatEdit14, f->FlatEdit15, f->FlatEdit16};
    // The IP, port, role and transport values are shown as decimal texts in Form14; they are read
    // back from the same fields below.
    for (int k = 0; k < 4; ++k) {
        source[k]->Text = IntToStr(networkRecord[NET_SOURCE_IP + k]);
        target[k]->Text = IntToStr(networkRecord[NET_TARGET_IP + k]);
    }
    f->FlatEdit5->Text = portText(NET_SOURCE_PORT);
    f->FlatEdit10->Text = portText(NET_TARGET_PORT);
    // A nonzero role selects item 1 with the server time-out texts; a zero role selects item 0
    // with the client texts.
    if (networkRecord[NET_ROLE] != 0) {
        f->RadioGroup1->ItemIndex = 1;
        f->Label3->Caption = ipConfigMessages[TXT_SERVER_TIMEOUT_LABEL];
        f->Label6->Caption = ipConfigMessages[TXT_SERVER_TIMEOUT_UNIT];
    } else {
        f->RadioGroup1->ItemIndex = 0;
        f->Label3->Caption = ipConfigMessages[TXT_CLIENT_TIMEOUT_LABEL];
        f->Label6->Caption = ipConfigMessages[TXT_CLIENT_TIMEOUT_UNIT];
    }
    f->RadioGroup2->ItemIndex = networkRecord[NET_TRANSPORT] != 0 ? 1 : 0;
    f->FlatEdit11->Text = IntToStr(keepAliveMinutes);
    // Bit 7 is DHCP, bits 0..6 the prefix length. A change of the box runs its handler, so the
    // address fields always match it.
    f->FlatCheckBox1->Checked = (prefixDhcp & 0x80) != 0;
    f->FlatEdit12->Text = IntToStr(prefixDhcp & 0x7F);
    for (int k = 0; k < 4; ++k) gatewayEdits[k]->Text = IntToStr(gateway[k]);

    // Tag is reset before the dialog opens. Only a Tag of 1 after ShowModal returns lets the
    // edited values back in; any other value leaves every record unchanged.
    f->Tag = 0;
    f->ShowModal();
    if (f->Tag != 1) return;

    for (int k = 0; k < 4; ++k) {
        // Each field goes back to the slot it was filled from; the byte cast keeps only the low
        // eight bits of the number.
        networkRecord[NET_SOURCE_IP + k] = std::uint8_t(StrToInt(source[k]->Text));
        networkRecord[NET_TARGET_IP + k] = std::uint8_t(StrToInt(target[k]->Text));
        gateway[k] = std::uint8_t(StrToInt(gatewayEdits[k]->Text));
    }
    takePort(NET_SOURCE_PORT, f->FlatEdit5->Text);
    takePort(NET_TARGET_PORT, f->FlatEdit10->Text);
    // With DHCP checked, the byte is exactly 128 and the prefix length is dropped. Otherwise the
    // byte is the typed number, for example 24 gives 0x18 with bit 7 clear.
    prefixDhcp = f->FlatCheckBox1->Checked ? 128 : std::uint8_t(StrToInt(f->FlatEdit12->Text));
    // Role and transport are stored as 0 or 1, whatever index the group reports.
    networkRecord[NET_ROLE] = f->RadioGroup1->ItemIndex != 0 ? 1 : 0;
    networkRecord[NET_TRANSPORT] = f->RadioGroup2->ItemIndex != 0 ? 1 : 0;
    keepAliveMinutes = std::uint8_t(StrToInt(f->FlatEdit11->Text));
}

// RS 232 needs the baud and data format lists, and has no IP settings to reach.
void TForm11::FlatRadioButton1Click(TObject*) {
    for (TControl* c : std::initializer_list<TControl*>{Label3, FlatComboBox3, Label4, FlatComboBox2})
        c->Visible = true;
    SpeedButton3->Enabled = false;
}

// The lists are only hidden. Accept still writes their selections into the model.
void TForm11::FlatRadioButton2Click(TObject*) {
    for (TControl* c : std::initializer_list<TControl*>{Label3, FlatComboBox3, Label4, FlatComboBox2})
        c->Visible = false;
    SpeedButton3->Enabled = true;
}

void TForm11::FlatCheckBox2Click(TObject*) {
    // Toggling always clears the preset choice; the hex fields keep their texts.
    FlatComboBox1->ItemIndex = -1;
    // Individual enables the ten hex fields and disables the preset list; unchecked, it does the
    // reverse.
    const bool individual = FlatCheckBox2->Checked;
    FlatComboBox1->Enabled = !individual;
    for (int k = 0; k < 5; ++k) {
        prefixEdits[k]->Enabled = individual;
        suffixEdits[k]->Enabled = individual;
    }
}

// Each of the ten hex fields has its own key handler, and all of them apply the same filter.
void TForm11::FlatEdit1KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit2KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit3KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit4KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit5KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit6KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit7KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit8KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
void TForm11::FlatEdit9KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
// FlatEdit10 is the fifth suffix field, the last slot that takeHexRow reads.
void TForm11::FlatEdit10KeyPress(TObject*, char& key) {
    swallowNonHex(key);
}
