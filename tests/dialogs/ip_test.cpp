// The IP address dialog as the main window runs it: preset from the model, the range check of
// "übernehmen", the strict take-over with the port's two-digit parts, and "abbrechen".
#include "dialogs/ip.h"
#include "tests/support/editor_fixture.h"

#include <array>

#include <QWidget>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::whenModal;
using testsupport::EditorTest;

using Octets = std::array<int, 4>;

// Copies a four-element model array into Octets so that EXPECT_EQ can compare and print it whole.
Octets octets(const std::int32_t (&v)[4]) {
    return {v[0], v[1], v[2], v[3]};
}

// SetUp names the invalid-input message "ip 0" so a refusal can be recognised in the recorder.
// resetCase restores everything a case may change.
class IpDialog : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ipMessages[TXT_IP_INVALID] = "ip 0";
        resetCase();
    }
    void TearDown() override {
        ipMessages[TXT_IP_INVALID].clear();
        EditorTest::TearDown();
    }
    // The model, the port's parts, the labels and the message record before each case.
    static void resetCase() {
        setModel({192, 168, 1, 2}, 80, {255, 255, 255, 0});
        // 0xEE is larger than any two-digit port part, so finding it afterwards shows the
        // take-over never wrote the parts.
        devicePortDigits[0] = devicePortDigits[1] = 0xEE;
        // The "-" captions let a test see whether the labels were rewritten.
        Form1->Label32->Caption = "-";
        Form1->Label34->Caption = "-";
        DialogRecorder::instance().clear();
    }
    static void setModel(Octets ip, int port, Octets mask) {
        for (int j = 0; j < 4; ++j) {
            config.deviceIp[j] = ip[std::size_t(j)];
            config.deviceNetmask[j] = mask[std::size_t(j)];
        }
        config.devicePort = port;
    }
    // j must be 0..3, because the array is rebuilt on each call and indexed without a check.
    static TFlatEdit* addressEdit(int j) {
        return std::array{Form8->FlatEdit1, Form8->FlatEdit2, Form8->FlatEdit3,
                          Form8->FlatEdit4}[std::size_t(j)];
    }
    static TFlatEdit* maskEdit(int j) {
        return std::array{Form8->FlatEdit6, Form8->FlatEdit7, Form8->FlatEdit8,
                          Form8->FlatEdit9}[std::size_t(j)];
    }
    static std::vector<String> messages() {
        std::vector<String> texts;
        for (const auto& m : DialogRecorder::instance().messages) texts.push_back(m.text);
        return texts;
    }
    // Opens the dialog from its menu entry and runs `inside` in its modal loop.
    static void open(std::function<void()> inside) {
        whenModal([inside](TForm& form) {
            EXPECT_EQ(&form, Form8);
            inside();
        });
        Form1->IPAdresse1->userClick();
        // After the click returns, the dialog must have left its modal state.
        EXPECT_FALSE(Form8->isModal());
    }
    // Types the address octets and the port that are given (nullptr: left as preset).
    static void typeAddress(const std::array<const char*, 4>& address, const char* port) {
        for (int j = 0; j < 4; ++j)
            if (address[std::size_t(j)]) addressEdit(j)->userType(address[std::size_t(j)]);
        if (port) Form8->FlatEdit5->userType(port);
    }
};

TEST_F(IpDialog, AcceptedValuesReachTheModelAndTheLabelsAsTyped) {
    struct {
        const char* what;
        std::array<const char*, 4> typed;
        const char* port;
        Octets ip;
        int portAfter;
        int digits[2];
        const char *label32, *label34;
    } cases[] = {
        {"typed", {"10", "0", "0", "7"}, "4712", {10, 0, 0, 7}, 4712, {47, 12}, "10.0.0.7", "4712"},
        {"stored as numbers, shown as typed",
         {"010", "0", "0", "7"},
         "080",
         {10, 0, 0, 7},
         80,
         {0, 80},
         "010.0.0.7",
         "080"},
        {"the edges",
         {"0", "255", "255", "0"},
         "9999",
         {0, 255, 255, 0},
         9999,
         {99, 99},
         "0.255.255.0",
         "9999"},
        {"the preset as it is", {}, nullptr, {192, 168, 1, 2}, 80, {0, 80}, "192.168.1.2", "80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetCase();
        bool stillOpen = true;
        open([&] {
            typeAddress(c.typed, c.port);
            Form8->SpeedButton2->userClick();
            // ModalResult is read inside the loop; a value other than mrNone means the take-over
            // closed the dialog.
            stillOpen = Form8->ModalResult == mrNone;
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(Form8->Tag, 1);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(octets(config.deviceIp), c.ip);
        EXPECT_EQ(config.devicePort, c.portAfter);
        EXPECT_EQ(devicePortDigits[0], c.digits[0]);
        EXPECT_EQ(devicePortDigits[1], c.digits[1]);
        EXPECT_EQ(Form1->Label32->Caption.get(), c.label32);
        EXPECT_EQ(Form1->Label34->Caption.get(), c.label34);
    }
}

// Octets must be 0..255 and the port 0..9999, and empty text, letters and negatives are refused.
// The port cases 10000 and 10001 come from the model, because the port field takes only four
// characters. The hidden mask is checked as well. Each refusal shows "ip 0" once and changes
// neither the model, the port parts nor the labels.
TEST_F(IpDialog, AFieldOutOfRangeIsRefusedAndTheDialogStaysOpen) {
    struct {
        const char* what;
        int portBefore;
        int maskBefore; // first mask octet in the model; its row is hidden
        std::array<const char*, 4> typed;
        const char* port;
    } cases[] = {
        {"an octet of 256", 80, 255, {"256"}, nullptr},
        {"an empty octet", 80, 255, {nullptr, ""}, nullptr},
        {"letters", 80, 255, {nullptr, nullptr, "ab"}, nullptr},
        {"a negative octet", 80, 255, {nullptr, nullptr, nullptr, "-1"}, nullptr},
        {"a negative port", 80, 255, {}, "-1"},
        {"an empty port", 80, 255, {}, ""},
        {"a port of 10000 from the model", 10000, 255, {}, nullptr},
        {"a port of 10001 from the model", 10001, 255, {}, nullptr},
        {"a hidden mask octet out of range", 80, 256, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetCase();
        config.devicePort = c.portBefore;
        config.deviceNetmask[0] = c.maskBefore;
        bool stillOpen = false;
        String texts;
        open([&] {
            typeAddress(c.typed, c.port);
            Form8->SpeedButton2->userClick();
            stillOpen = Form8->ModalResult == mrNone;
            // The texts are captured after the refusal but before "abbrechen", which empties the
            // address and the port. The first octet should still show what was typed or else the
            // preset "192". The port should show what was typed or else the model's port.
            texts = Form8->FlatEdit1->Text + "|" + Form8->FlatEdit5->Text;
            Form8->SpeedButton1->userClick();
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(messages(), std::vector<String>{"ip 0"});
        // The texts stay for correcting.
        EXPECT_EQ(texts,
                  String(c.typed[0] ? c.typed[0] : "192") + "|" + (c.port ? c.port : IntToStr(c.portBefore)));
        EXPECT_EQ(Form8->Tag, 0);
        EXPECT_EQ(octets(config.deviceIp), (Octets{192, 168, 1, 2}));
        EXPECT_EQ(config.devicePort, c.portBefore);
        EXPECT_EQ(devicePortDigits[0], 0xEE);
        EXPECT_EQ(Form1->Label32->Caption.get(), "-");
        EXPECT_EQ(Form1->Label34->Caption.get(), "-");
    }
}

// The take-over copies the mask texts into the model whether or not the row is visible. A hidden
// row simply passes on whatever its texts hold.
TEST_F(IpDialog, TheMaskGoesBackWhetherItsRowIsShownOrNot) {
    struct {
        const char* what;
        bool rowShown;
        const char* mask[4];
        Octets after;
    } cases[] = {
        {"row shown: typed", true, {"255", "255", "0", "0"}, {255, 255, 0, 0}},
        {"row hidden: the preset", false, {}, {255, 255, 255, 0}},
        {"row hidden: whatever its texts hold", false, {"255", "0", "0", "0"}, {255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restores the model, because the previous case's take-over changed the mask.
        setModel({10, 0, 0, 7}, 4712, {255, 255, 255, 0});
        // The image decoders show the row for images that carry a mask.
        for (TControl* row : std::initializer_list<TControl*>{
                 Form8->Label3, Form8->FlatEdit6, Form8->FlatEdit7, Form8->FlatEdit8, Form8->FlatEdit9})
            row->Visible = c.rowShown;
        String shown[4];
        open([&] {
            for (int j = 0; j < 4; ++j) {
                shown[j] = maskEdit(j)->Text;
                if (!c.mask[j]) continue;
                if (c.rowShown)
                    maskEdit(j)->userType(c.mask[j]);
                else
                    maskEdit(j)->Text = c.mask[j]; // nobody can type into the hidden row
            }
            Form8->SpeedButton2->userClick();
        });
        // The preset fills the mask texts from the model in every case, whether the row is shown
        // or hidden.
        EXPECT_EQ(shown[0] + "." + shown[1] + "." + shown[2] + "." + shown[3], "255.255.255.0");
        EXPECT_EQ(octets(config.deviceNetmask), c.after);
    }
}

// Both ways out leave Tag 0 and the model untouched. The next opening fills the fields from the
// model again, read here as first octet, last octet and port.
TEST_F(IpDialog, CancelClearsTheAddressAndPortAndTheNextOpeningShowsTheModel) {
    struct {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"abbrechen", [] { Form8->SpeedButton1->userClick(); }},
        {"the close box", [] { Form8->userCloseBox(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open([&] {
            Form8->FlatEdit1->userType("10");
            Form8->FlatEdit5->userType("4712");
            c.close();
        });
        EXPECT_EQ(Form8->Tag, 0);
        EXPECT_EQ(octets(config.deviceIp), (Octets{192, 168, 1, 2}));
        EXPECT_EQ(config.devicePort, 80);
        EXPECT_EQ(Form1->Label32->Caption.get(), "-");
        String reopened;
        open([&] {
            reopened = Form8->FlatEdit1->Text + "." + Form8->FlatEdit4->Text + ":" + Form8->FlatEdit5->Text;
            Form8->SpeedButton1->userClick();
        });
        EXPECT_EQ(reopened, "192.2:80");
    }
    // "abbrechen" empties the address and the port; the mask keeps its texts.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(addressEdit(j)->Text.get(), "") << j;
    EXPECT_EQ(Form8->FlatEdit5->Text.get(), "");
    EXPECT_EQ(Form8->FlatEdit9->Text.get(), "0");
}

// The four octets come first in the tab order, then the port. MaxLength is 3 per octet and 4 for
// the port, so a five-digit port can only come from the model.
TEST_F(IpDialog, TabOrderAndLimits) {
    TFlatEdit* const order[] = {Form8->FlatEdit1, Form8->FlatEdit2, Form8->FlatEdit3, Form8->FlatEdit4,
                                Form8->FlatEdit5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(order[i]->TabOrder, i) << order[i]->Name;
        EXPECT_EQ(order[i]->MaxLength.get(), i < 4 ? 3 : 4) << order[i]->Name;
    }
    for (int j = 0; j < 4; ++j) EXPECT_EQ(maskEdit(j)->MaxLength.get(), 3);
    EXPECT_EQ(Form8->Label2->Caption.get(), "IP");
    EXPECT_EQ(Form8->Label1->Caption.get(), "Port");
}

// With the mask row shown, every label stands clear of the fields, as its text is drawn.
TEST_F(IpDialog, LabelsStandClearOfTheFields) {
    // The mask row is made visible first so its label and fields take part in the check.
    for (TControl* row : std::initializer_list<TControl*>{Form8->Label3, Form8->FlatEdit6, Form8->FlatEdit7,
                                                          Form8->FlatEdit8, Form8->FlatEdit9})
        row->Visible = true;
    open([] {
        for (TLabel* label : {Form8->Label1, Form8->Label2, Form8->Label3}) {
            const QWidget* text = label->widget();
            ASSERT_NE(text, nullptr);
            // The label's area is its position combined with its preferred size, which is the room
            // its text needs, not its current geometry.
            const QRect drawn(text->pos(), text->sizeHint());
            // Each field is widened by 4 pixels on the left and right, so a label must keep a
            // horizontal gap of about that much from every field.
            for (TFlatEdit* field :
                 {Form8->FlatEdit1, Form8->FlatEdit2, Form8->FlatEdit3, Form8->FlatEdit4, Form8->FlatEdit5,
                  Form8->FlatEdit6, Form8->FlatEdit7, Form8->FlatEdit8, Form8->FlatEdit9})
                EXPECT_FALSE(drawn.intersects(field->widget()->geometry().adjusted(-4, 0, 4, 0)))
                    << label->Caption.get() << " meets " << field->Name;
        }
        // "abbrechen" ends the modal loop once everything has been measured.
        Form8->SpeedButton1->userClick();
    });
}

} // namespace
