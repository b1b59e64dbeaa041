// The IP configuration dialog as the data output dialog's "->" runs it on the device's network
// record: presetting, the role captions, the DHCP box, the range check, and the take-over.
#include "core/device_image.h"
#include "dialogs/datasend.h"
#include "dialogs/ip_config.h"
#include "tests/support/editor_fixture.h"

#include <array>
#include <cstring>
#include <string>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::whenModal;
using testsupport::EditorTest;

using Record = std::array<int, 14>;

// SetUp zeroes the network record, the gateway, the prefix/DHCP byte and the keep-alive, so each
// test starts from a known device image. It names every IP configuration message "ip " plus its
// index, so a caption or a refusal can be matched to the message it came from.
class IpConfigDialog : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::memset(networkRecord, 0, sizeof networkRecord);
        std::memset(gateway, 0, sizeof gateway);
        prefixDhcp = keepAliveMinutes = 0;
        for (int i = 0; i < IPCONFIG_MESSAGE_COUNT; ++i)
            ipConfigMessages[std::size_t(i)] = "ip " + std::to_string(i);
    }
    void TearDown() override {
        // TearDown empties the indexed message names again so later tests do not see them.
        for (auto& m : ipConfigMessages) m.clear();
        EditorTest::TearDown();
    }

    // "Daten senden", "RS 232 && RS 485", "->"; `inside` runs in the IP configuration dialog's
    // modal loop, then the data output dialog is left with "abbrechen".
    static void open(const std::function<void()>& inside) {
        // This outer callback runs in the data output dialog. It picks the RS 232 && RS 485 button
        // and registers the inner callback before SpeedButton3 ("->") opens the IP dialog, so the
        // callback is pending when that loop starts. Once the IP dialog returns, SpeedButton1
        // cancels the outer dialog.
        whenModal([inside](TForm&) {
            Form11->FlatRadioButton2->userClick();
            whenModal([inside](TForm&) { inside(); });
            Form11->SpeedButton3->userClick();
            Form11->SpeedButton1->userClick();
        });
        Form1->Datensenden2->userClick();
        // Zero pending actions shows that both callbacks were used, so both dialogs really went
        // modal.
        EXPECT_EQ(platform::testing::pendingModalActions(), 0u);
    }
    static void setRecord(const Record& r) {
        // Each value is narrowed to a byte, and the test records only hold values in 0..255.
        for (int k = 0; k < 14; ++k) networkRecord[k] = std::uint8_t(r[k]);
    }
    static Record record() {
        Record r;
        for (int k = 0; k < 14; ++k) r[k] = networkRecord[k];
        return r;
    }
    // The sixteen fields in the order source IP, source port, target IP, target port, keep-alive,
    // prefix, gateway.
    static std::vector<TFlatEdit*> fields() {
        TForm14* f = Form14;
        return {f->FlatEdit1,  f->FlatEdit2,  f->FlatEdit3,  f->FlatEdit4,  f->FlatEdit5,  f->FlatEdit6,
                f->FlatEdit7,  f->FlatEdit8,  f->FlatEdit9,  f->FlatEdit10, f->FlatEdit11, f->FlatEdit12,
                f->FlatEdit13, f->FlatEdit14, f->FlatEdit15, f->FlatEdit16};
    }
    static std::vector<std::string> shown() {
        std::vector<std::string> texts;
        for (TFlatEdit* e : fields()) texts.push_back(e->Text.get());
        return texts;
    }
    // These nine are the four source octets, the prefix and the four gateway octets, which are the
    // fields the DHCP box disables. Ports, target and keep-alive are not among them.
    static std::vector<bool> addressFieldsEnabled() {
        TForm14* f = Form14;
        std::vector<bool> enabled;
        for (TFlatEdit* e : {f->FlatEdit1, f->FlatEdit2, f->FlatEdit3, f->FlatEdit4, f->FlatEdit12,
                             f->FlatEdit13, f->FlatEdit14, f->FlatEdit15, f->FlatEdit16})
            enabled.push_back(e->Enabled);
        return enabled;
    }
    static std::vector<String> messages() {
        std::vector<String> texts;
        for (const auto& m : DialogRecorder::instance().messages) texts.push_back(m.text);
        return texts;
    }
    // Fills every field with a valid value, as a user who typed them all.
    static void typeValid() {
        const char* values[16] = {"10", "0",     "0", "7",  "4712", "192", "168", "1",
                                  "20", "10000", "5", "24", "10",   "0",   "0",   "1"};
        auto all = fields();
        for (int k = 0; k < 16; ++k) all[std::size_t(k)]->userType(values[k]);
    }
};

// The cases show the record layout. Bytes 0..3 hold the source IP and 4..5 the source port, high
// byte first (0x12, 0x68 is 4712). Bytes 6..9 hold the target IP and 10..11 the target port (0x27,
// 0x10 is 10000). Byte 12 is the role and 13 the transport. The prefix/DHCP byte keeps the prefix
// in its low bits and DHCP in bit 7, so 152 = 128 + 24 shows ticked with 24, while 40 shows
// unticked with 40.
TEST_F(IpConfigDialog, ThePresetShowsTheRecord) {
    struct {
        const char* what;
        Record record;
        int prefixDhcp;
        std::vector<std::string> texts;
        int role, transport;
        const char *label3, *label6;
        bool dhcp;
    } cases[] = {
        // clang-format off
        {"client, UDP, prefix 24",
         {10, 0, 0, 7, 0x12, 0x68, 192, 168, 1, 20, 0x27, 0x10, 0, 0},
         24,
         {"10", "0", "0", "7", "4712", "192", "168", "1", "20", "10000", "9", "24", "172", "16", "0", "1"},
         0, 0, "ip 2", "ip 4", false},
        {"server, TCP, 152 is DHCP with 24",
         {1, 2, 3, 4, 0xFF, 0xFF, 5, 6, 7, 8, 0, 80, 1, 1},
         152,
         {"1", "2", "3", "4", "65535", "5", "6", "7", "8", "80", "9", "24", "172", "16", "0", "1"},
         1, 1, "ip 1", "ip 3", true},
        {"128 is DHCP with 0; any role and transport byte but 0 counts", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 9},
         128, {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "9", "0", "172", "16", "0", "1"},
         1, 1, "ip 1", "ip 3", true},
        {"40 without bit 7 is no DHCP", {}, 40,
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "9", "40", "172", "16", "0", "1"},
         0, 0, "ip 2", "ip 4", false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRecord(c.record);
        prefixDhcp = std::uint8_t(c.prefixDhcp);
        keepAliveMinutes = 9;
        const std::uint8_t gw[4] = {172, 16, 0, 1};
        std::memcpy(gateway, gw, 4);
        open([&] {
            EXPECT_EQ(shown(), c.texts);
            // Any nonzero byte gives index 1. The third case stores 7 and 9 and still shows server
            // and TCP.
            EXPECT_EQ(Form14->RadioGroup1->ItemIndex.get(), c.role);
            EXPECT_EQ(Form14->RadioGroup2->ItemIndex.get(), c.transport);
            // Role 0 captions the two labels with messages 2 and 4, and role 1 with messages 1 and
            // 3.
            EXPECT_EQ(Form14->Label3->Caption.get(), c.label3);
            EXPECT_EQ(Form14->Label6->Caption.get(), c.label6);
            EXPECT_EQ(Form14->FlatCheckBox1->Checked.get(), c.dhcp);
            // The address fields follow the box.
            EXPECT_EQ(addressFieldsEnabled(), std::vector<bool>(9, !c.dhcp));
            // SpeedButton1 leaves without taking anything over, so the record set for the next
            // case is not disturbed.
            Form14->SpeedButton1->userClick();
        });
    }
}

// The captions change on the selection itself, and unticking the box re-enables the nine fields,
// all before any button is pressed.
TEST_F(IpConfigDialog, RoleCaptionsAndAddressFieldsFollowTheUserAtOnce) {
    open([] {
        Form14->RadioGroup1->userSelect(1);
        EXPECT_EQ(Form14->Label3->Caption.get(), "ip 1");
        EXPECT_EQ(Form14->Label6->Caption.get(), "ip 3");
        Form14->RadioGroup1->userSelect(0);
        EXPECT_EQ(Form14->Label3->Caption.get(), "ip 2");
        EXPECT_EQ(Form14->Label6->Caption.get(), "ip 4");
        Form14->FlatCheckBox1->userClick();
        EXPECT_EQ(addressFieldsEnabled(), std::vector<bool>(9, false));
        // Ports, target, role, transport and keep-alive stay open.
        for (TWinControl* c : std::initializer_list<TWinControl*>{Form14->FlatEdit5, Form14->FlatEdit6,
                                                                  Form14->FlatEdit10, Form14->FlatEdit11,
                                                                  Form14->RadioGroup1, Form14->RadioGroup2})
            EXPECT_TRUE(c->Enabled.get()) << c->Name;
        Form14->FlatCheckBox1->userClick();
        EXPECT_EQ(addressFieldsEnabled(), std::vector<bool>(9, true));
        Form14->SpeedButton1->userClick();
    });
}

// The cases pin down these limits: octets up to 255, ports up to 10000, prefix up to 31 and
// keep-alive up to 255. An empty, negative or non-numeric octet is refused, as is an empty port.
// Fields greyed out by DHCP are still checked. A refusal shows only message "ip 0", keeps the
// dialog open and leaves Tag 0, while an accepted dialog sets Tag 1.
TEST_F(IpConfigDialog, EveryFieldIsCheckedAgainstItsLimit) {
    struct {
        const char* what;
        TFlatEdit* TForm14::*field;
        const char* typed;
        bool dhcp;
        bool accepted;
    } cases[] = {
        // clang-format off
        {"all valid", &TForm14::FlatEdit1, "10", false, true},
        {"octet 255", &TForm14::FlatEdit4, "255", false, true},
        {"octet 256", &TForm14::FlatEdit4, "256", false, false},
        {"empty octet", &TForm14::FlatEdit2, "", false, false},
        {"target octet not a number", &TForm14::FlatEdit8, "a", false, false},
        {"negative octet", &TForm14::FlatEdit6, "-1", false, false},
        {"port 10000", &TForm14::FlatEdit5, "10000", false, true},
        {"port 10001", &TForm14::FlatEdit5, "10001", false, false},
        {"target port 10001", &TForm14::FlatEdit10, "10001", false, false},
        {"empty port", &TForm14::FlatEdit10, "", false, false},
        {"prefix 31", &TForm14::FlatEdit12, "31", false, true},
        {"prefix 32", &TForm14::FlatEdit12, "32", false, false},
        {"prefix 32 while DHCP disables it", &TForm14::FlatEdit12, "32", true, false},
        {"gateway 256 while DHCP disables it", &TForm14::FlatEdit16, "256", true, false},
        {"keep-alive 255", &TForm14::FlatEdit11, "255", false, true},
        {"keep-alive 256", &TForm14::FlatEdit11, "256", false, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is cleared per case because messages() compares the whole recorded list.
        DialogRecorder::instance().clear();
        bool stillOpen = false;
        int tag = -1;
        open([&] {
            typeValid();
            (Form14->*c.field)->userType(c.typed);
            if (c.dhcp) Form14->FlatCheckBox1->userClick();
            Form14->SpeedButton2->userClick();
            // A refused check leaves ModalResult at mrNone, and the test then cancels so the modal
            // loop can end.
            stillOpen = Form14->ModalResult == mrNone;
            if (stillOpen) Form14->SpeedButton1->userClick();
            // Tag is read inside the loop after the close, where it tells accepted (1) from not
            // accepted (0).
            tag = Form14->Tag;
        });
        EXPECT_EQ(stillOpen, !c.accepted);
        EXPECT_EQ(tag, c.accepted ? 1 : 0);
        EXPECT_EQ(messages(), c.accepted ? std::vector<String>{} : std::vector<String>{"ip 0"});
    }
}

// The first case writes 4712 as 0x12, 0x68 and 10000 as 0x27, 0x10. With DHCP ticked the byte
// becomes 128 alone, dropping the typed prefix 24. The disabled source and gateway octets are
// written all the same.
TEST_F(IpConfigDialog, AnAcceptedDialogWritesTheRecordBigEndian) {
    struct {
        const char* what;
        bool dhcp;
        int role, transport;
        Record record;
        int prefixDhcp;
    } cases[] = {
        // clang-format off
        {"client, UDP, prefix 24", false, 0, 0, {10, 0, 0, 7, 0x12, 0x68, 192, 168, 1, 20, 0x27, 0x10, 0, 0}, 24},
        {"server, TCP, DHCP", true, 1, 1, {10, 0, 0, 7, 0x12, 0x68, 192, 168, 1, 20, 0x27, 0x10, 1, 1}, 128},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroing the record and the byte per case keeps the second case's expectations free of
        // the first case's write.
        setRecord({});
        prefixDhcp = 0;
        open([&] {
            typeValid();
            if (c.dhcp) Form14->FlatCheckBox1->userClick();
            Form14->RadioGroup1->userSelect(c.role);
            Form14->RadioGroup2->userSelect(c.transport);
            Form14->SpeedButton2->userClick();
        });
        EXPECT_EQ(record(), c.record);
        EXPECT_EQ(prefixDhcp, c.prefixDhcp);
        EXPECT_EQ(keepAliveMinutes, 5);
        EXPECT_EQ(std::vector<int>(gateway, gateway + 4), (std::vector<int>{10, 0, 0, 1}));
    }
    // DHCP stored as 128 opens ticked with the prefix 0.
    open([] {
        // The loop's last case left 128 stored, so this opening checks how that value reads back.
        EXPECT_TRUE(Form14->FlatCheckBox1->Checked.get());
        EXPECT_EQ(Form14->FlatEdit12->Text.get(), "0");
        Form14->SpeedButton1->userClick();
    });
}

// Both ways out leave Tag 0 untouched, along with the record, the byte of 16 and the keep-alive of
// 0 from SetUp. This holds even though DHCP was ticked and every field was typed.
TEST_F(IpConfigDialog, CancelAndTheCloseBoxTakeNothingOver) {
    const Record before = {1, 2, 3, 4, 0, 80, 5, 6, 7, 8, 0, 81, 0, 1};
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "abbrechen");
        setRecord(before);
        prefixDhcp = 16;
        int tag = -1;
        open([&] {
            typeValid();
            Form14->FlatCheckBox1->userClick();
            if (closeBox)
                Form14->userCloseBox();
            else
                Form14->SpeedButton1->userClick();
            tag = Form14->Tag;
        });
        EXPECT_EQ(tag, 0);
        EXPECT_EQ(record(), before);
        EXPECT_EQ(prefixDhcp, 16);
        EXPECT_EQ(keepAliveMinutes, 0);
    }
}

// The IP dialog writes the record when it is accepted, not when the data output dialog is.
// Cancelling the outer dialog afterwards keeps the target port 10000 (0x27, 0x10), while the
// interface entry of the data output group stays 0.
TEST_F(IpConfigDialog, AnAcceptedRecordStaysWhenTheDataOutputDialogIsCancelled) {
    dataOutputGroup[dataOutInterface] = 0;
    open([] {
        typeValid();
        Form14->SpeedButton2->userClick();
    }); // leaves the data output dialog with "abbrechen"
    EXPECT_EQ(networkRecord[NET_TARGET_PORT], 0x27);
    EXPECT_EQ(networkRecord[NET_TARGET_PORT + 1], 0x10);
    EXPECT_EQ(dataOutputGroup[dataOutInterface], 0);
}

} // namespace
