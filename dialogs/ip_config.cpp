/*
 * Network record dialog. The constructor lays out the source group (address, prefix, port,
 * gateway, role, protocol and timeout) and the target group, and wires four handlers.
 * RadioGroup1Click relabels the timeout row by role, and FlatCheckBox1Click locks the manually set
 * address fields under DHCP. Taking over checks each field against its limit. On the first failure
 * it shows a message and keeps the dialog open; otherwise it sets Tag to 1. Cancelling sets Tag to
 * 0.
 */
#include "dialogs/ip_config.h"

#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

#include <array>

namespace {

// Four octet fields in a row, 40 pixels apart, named FlatEdit<first> to FlatEdit<first + 3>.
void octetRow(const ControlBuilder& b, int first, std::array<TFlatEdit**, 4> edits, int left, int top) {
    for (int k = 0; k < 4; ++k) {
        // For example, first 13 at left 72 puts FlatEdit13 to FlatEdit16 at 72, 112, 152 and 192,
        // each 34 wide. The row then ends at 226, just before the "/" label at 234.
        TFlatEdit* e = b.add<TFlatEdit>("FlatEdit" + IntToStr(first + k), left + 40 * k, top, 34, 21);
        e->MaxLength = 3;
        *edits[std::size_t(k)] = e;
    }
}

} // namespace

TForm14::TForm14(TComponent* owner) : TForm(owner) {
    Name = "Form14";
    Caption = "IP Konfiguration";
    ClientWidth = 430;
    ClientHeight = 330;
    BorderStyle = bsDialog;
    Position = poScreenCenter;

    ControlBuilder b(this);
    GroupBox1 = b.add<TGroupBox>("GroupBox1", " Source ", 8, 8, 414, 196);
    ControlBuilder source = b.inside(GroupBox1);
    Label2 = source.label("Label2", "IP", 12, 28);
    octetRow(source, 1, {&FlatEdit1, &FlatEdit2, &FlatEdit3, &FlatEdit4}, 72, 24);
    Label7 = source.label("Label7", "/", 234, 28);
    FlatEdit12 = source.add<TFlatEdit>("FlatEdit12", 246, 24, 28, 21);
    FlatEdit12->MaxLength = 2;
    FlatCheckBox1 = source.add<TFlatCheckBox>("FlatCheckBox1", "DHCP an", 296, 26, 100, 20);
    Label1 = source.label("Label1", "Port", 12, 56);
    FlatEdit5 = source.add<TFlatEdit>("FlatEdit5", 72, 52, 54, 21);
    // Five characters, so that the highest port the check admits can be typed.
    FlatEdit5->MaxLength = 5;
    Label8 = source.label("Label8", "Gateway", 12, 84);
    octetRow(source, 13, {&FlatEdit13, &FlatEdit14, &FlatEdit15, &FlatEdit16}, 72, 80);
    RadioGroup1 = source.list<TRadioGroup>("RadioGroup1", 12, 112, 120, 72, {"Client", "Server"});
    // Both groups start on their first item. RadioGroup1's OnClick is attached only at the end of
    // the constructor, so these presets do not relabel the timeout row.
    RadioGroup1->ItemIndex = 0;
    RadioGroup2 = source.list<TRadioGroup>("RadioGroup2", 140, 112, 120, 72, {"Udp", "Tcp/Ip"});
    RadioGroup2->ItemIndex = 0;
    Panel1 = source.add<TPanel>("Panel1", 268, 112, 136, 72);
    Panel1->BevelOuter = bvLowered;
    ControlBuilder panel = source.inside(Panel1);
    Label3 = panel.label("Label3", "Timeout/keep alive", 8, 8);
    FlatEdit11 = panel.add<TFlatEdit>("FlatEdit11", 8, 36, 40, 21);
    FlatEdit11->MaxLength = 3;
    Label6 = panel.label("Label6", "min", 56, 40);

    GroupBox2 = b.add<TGroupBox>("GroupBox2", " Target ", 8, 212, 414, 84);
    ControlBuilder target = b.inside(GroupBox2);
    Label5 = target.label("Label5", "IP", 12, 28);
    octetRow(target, 6, {&FlatEdit6, &FlatEdit7, &FlatEdit8, &FlatEdit9}, 72, 24);
    Label4 = target.label("Label4", "Port", 12, 56);
    FlatEdit10 = target.add<TFlatEdit>("FlatEdit10", 72, 52, 54, 21);
    FlatEdit10->MaxLength = 5;

    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 112, 300, 100, 26);
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 220, 300, 100, 26);

    SpeedButton1->OnClick = handler(this, &TForm14::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm14::SpeedButton2Click);
    RadioGroup1->OnClick = handler(this, &TForm14::RadioGroup1Click);
    FlatCheckBox1->OnClick = handler(this, &TForm14::FlatCheckBox1Click);
}

void TForm14::SpeedButton1Click(TObject*) {
    // A Tag of 0 tells the caller to take nothing over.
    Tag = 0;
    Close();
}

void TForm14::SpeedButton2Click(TObject*) {
    struct Check {
        TFlatEdit* edit;
        int fallback;
        int limit;
    };
    // Each fallback lies above its limit, so a text that is no number fails. For example, "abc" in
    // a port field reads as 99999, which is above 10000.
    const Check checks[] = {
        {FlatEdit1, 999, IPCONFIG_OCTET_MAX},       {FlatEdit2, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit3, 999, IPCONFIG_OCTET_MAX},       {FlatEdit4, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit12, 999, IPCONFIG_PREFIX_MAX},     {FlatEdit5, 99999, IPCONFIG_PORT_MAX},
        {FlatEdit13, 999, IPCONFIG_OCTET_MAX},      {FlatEdit14, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit15, 999, IPCONFIG_OCTET_MAX},      {FlatEdit16, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit11, 999, IPCONFIG_KEEP_ALIVE_MAX}, {FlatEdit6, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit7, 999, IPCONFIG_OCTET_MAX},       {FlatEdit8, 999, IPCONFIG_OCTET_MAX},
        {FlatEdit9, 999, IPCONFIG_OCTET_MAX},       {FlatEdit10, 99999, IPCONFIG_PORT_MAX},
    };
    // Every field counts, the ones DHCP disables too. A negative number would be stored as
    // another byte, so it fails like one above the limit.
    for (const Check& c : checks) {
        int value = StrToIntDef(c.edit->Text, c.fallback);
        // The checks run in table order and stop at the first failure. Tag is not touched then, so
        // it keeps whatever the caller set.
        if (value < 0 || value > c.limit) {
            ShowMessage(ipConfigMessages[TXT_IPCONFIG_INVALID]);
            return;
        }
    }
    // Tag is set only after every field has passed.
    Tag = 1;
    Close();
}

void TForm14::RadioGroup1Click(TObject*) {
    // Item 1 is "Server"; item 0 or no selection picks the client texts.
    const bool server = RadioGroup1->ItemIndex == 1;
    Label3->Caption = ipConfigMessages[server ? TXT_SERVER_TIMEOUT_LABEL : TXT_CLIENT_TIMEOUT_LABEL];
    Label6->Caption = ipConfigMessages[server ? TXT_SERVER_TIMEOUT_UNIT : TXT_CLIENT_TIMEOUT_UNIT];
}

void TForm14::FlatCheckBox1Click(TObject*) {
    // With DHCP the device gets its address, prefix and gateway from the network.
    const bool manual = !FlatCheckBox1->Checked;
    // The ports, the target address, the timeout and both radio groups stay editable either way.
    for (TFlatEdit* e : {FlatEdit1, FlatEdit2, FlatEdit3, FlatEdit4, FlatEdit13, FlatEdit14, FlatEdit15,
                         FlatEdit16, FlatEdit12})
        e->Enabled = manual;
}
