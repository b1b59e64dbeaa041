// The device interface dialog as the main window runs it: the model's indices shown as items,
// taken over or cancelled, and the status display refreshed whatever closed it.
#include "dialogs/schnittstelle.h"
#include "tests/support/editor_fixture.h"

#include <functional>

namespace {

using platform::testing::whenModal;
using testsupport::EditorTest;
using InterfaceDialog = EditorTest;

// The three interface indices of the model, compared in one go; the defaulted == checks all three.
struct Indices {
    int handshake, format, baud;
    bool operator==(const Indices&) const = default;
};

Indices model() {
    return {config.deviceHandshake, config.deviceDataFormat, config.deviceBaudIndex};
}

TEST_F(InterfaceDialog, PresetTakeOverAndStatusDisplay) {
    struct {
        const char* what;
        Indices before;
        std::function<void()> edit;
        bool accept;
        // The baud items carry leading blanks, as ControlsAsDesigned lists them, while the status
        // labels show the text without them.
        const char* shown[3]; // the boxes' texts on opening
        Indices after;
        const char* status[3]; // Label19, Label21, Label23
    } cases[] = {
        {"the defaults",
         {0, 0, 3},
         [] {},
         true,
         {"none", "8 none", "    9600"},
         {0, 0, 3},
         {"none", "8 none", "9600"}},
        {"items picked",
         {0, 0, 3},
         [] {
             // Picking indices 1, 4 and 9 gives "RTS/CTS", "8 even" and "115200", the matching
             // items of the designed lists.
             Form5->FlatComboBox1->userSelect(1);
             Form5->FlatComboBox2->userSelect(4);
             Form5->FlatComboBox3->userSelect(9);
         },
         true,
         {"none", "8 none", "    9600"},
         {1, 4, 9},
         {"RTS/CTS", "8 even", "115200"}},
        {"picked, then cancelled",
         {1, 2, 5},
         [] {
             // Cancelled: the model keeps 1, 2 and 5, yet the status labels still show the model's
             // items.
             Form5->FlatComboBox1->userSelect(0);
             Form5->FlatComboBox3->userSelect(0);
         },
         false,
         {"RTS/CTS", "7 even", "  19200"},
         {1, 2, 5},
         {"RTS/CTS", "7 even", "19200"}},
        {"typed text: an item's text counts, other text keeps the model",
         {0, 1, 3},
         [] {
             // "RTS/CTS" equals item 1 and is taken over; "8 keine" equals no item, so the format
             // stays at 1.
             Form5->FlatComboBox1->userType("RTS/CTS");
             Form5->FlatComboBox2->userType("8 keine");
             Form5->FlatComboBox3->userType("9600");
         },
         true,
         {"none", "7 odd", "    9600"},
         {1, 1, 3},
         {"RTS/CTS", "7 odd", "9600"}},
        {"indices outside the lists show nothing and stay",
         {2, -1, 10},
         [] {},
         true,
         {"", "", ""},
         {2, -1, 10},
         {"2", "-1", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the case for indices outside the lists (2, -1, 10), the boxes show empty text and the
        // status labels show the raw numbers.
        config.deviceHandshake = c.before.handshake;
        config.deviceDataFormat = c.before.format;
        config.deviceBaudIndex = c.before.baud;
        // Setting the labels to "-" first proves that this opening refreshed them.
        for (TLabel* l : {Form1->Label19, Form1->Label21, Form1->Label23}) l->Caption = "-";
        const TForm* shown = nullptr;
        String texts[3];
        whenModal([&](TForm& form) {
            shown = &form;
            texts[0] = Form5->FlatComboBox1->Text;
            texts[1] = Form5->FlatComboBox2->Text;
            texts[2] = Form5->FlatComboBox3->Text;
            c.edit();
            (c.accept ? Form5->SpeedButton2 : Form5->SpeedButton1)->userClick();
        });
        // The menu item opens Form5 and runs the handler above inside its modal loop.
        Form1->RS2322->userClick();
        EXPECT_EQ(shown, Form5);
        // Closing by either button leaves Form5 no longer modal.
        EXPECT_FALSE(Form5->isModal());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[i], c.shown[i]) << i;
        EXPECT_EQ(model(), c.after);
        EXPECT_EQ(Form1->Label19->Caption.get(), c.status[0]);
        EXPECT_EQ(Form1->Label21->Caption.get(), c.status[1]);
        EXPECT_EQ(Form1->Label23->Caption.get(), c.status[2]);
    }
}

// Each opening shows the model again, also over text typed and cancelled at the last one.
TEST_F(InterfaceDialog, TypedTextDoesNotOutliveItsOpening) {
    config.deviceHandshake = -1;
    whenModal([](TForm&) {
        // Text typed with handshake -1 and then cancelled must not show at the next opening.
        Form5->FlatComboBox1->userType("RTS");
        Form5->FlatComboBox2->userType("8 odd");
        Form5->SpeedButton1->userClick();
    });
    Form1->RS2322->userClick();
    String texts[2];
    whenModal([&](TForm&) {
        texts[0] = Form5->FlatComboBox1->Text;
        texts[1] = Form5->FlatComboBox2->Text;
        // The close box ends the second opening without either button, and the model keeps -1, 0
        // and 3.
        Form5->userCloseBox();
    });
    Form1->RS2322->userClick();
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "8 none");
    EXPECT_EQ(model(), (Indices{-1, 0, 3}));
}

TEST_F(InterfaceDialog, ControlsAsDesigned) {
    EXPECT_EQ(Form5->Caption.get(), "ZV - Schnittstelle");
    EXPECT_EQ(Form5->FlatComboBox1->Items.items(), (std::vector<String>{"none", "RTS/CTS"}));
    EXPECT_EQ(Form5->FlatComboBox2->Items.items(),
              (std::vector<String>{"8 none", "7 odd", "7 even", "8 odd", "8 even"}));
    EXPECT_EQ(Form5->FlatComboBox3->Items.items(),
              (std::vector<String>{"    1200", "    2400", "    4800", "    9600", "  14400", "  19200",
                                   "  28800", "  38400", "  57600", "115200"}));
    // csDropDown lets text be typed into each box, which the typed-text case uses.
    for (TFlatComboBox* box : {Form5->FlatComboBox1, Form5->FlatComboBox2, Form5->FlatComboBox3})
        EXPECT_EQ(box->Style.get(), csDropDown) << box->Name;
    EXPECT_EQ(Form5->SpeedButton1->Caption.get(), "abbrechen");
    // The literal is split so that the hex escape for the Latin-1 byte of ü does not take in the
    // following "be", whose letters are hex digits.
    EXPECT_EQ(Form5->SpeedButton2->Caption.get(), "\xFC"
                                                  "bernehmen");
}

} // namespace
