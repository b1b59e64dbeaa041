// The hold-time dialog as the main window runs it: preset from the model, taken over or
// cancelled, and the status display refreshed whatever closed it.
#include "dialogs/haltezeit.h"
#include "tests/support/editor_fixture.h"

namespace {

using platform::testing::whenModal;
using testsupport::EditorTest;
using HoldTimeDialog = EditorTest;

// Each case presets both hold times, runs the dialog through the menu, and then checks three
// things: the preset texts, the model afterwards and both status captions. Accepted texts are
// clamped to 0..255 and text without a number becomes 0, so "999" gives 255 and "x" gives 0.
TEST_F(HoldTimeDialog, PresetTakeOverAndStatusDisplay) {
    struct {
        const char* what;
        int dataBefore, relayBefore;
        const char* dataText;   // the data row is hidden: only code writes it; nullptr = as preset
        const char* relayTyped; // nullptr = as preset
        bool accept;
        int dataAfter, relayAfter;
    } cases[] = {
        {"relay 12 taken over", 3, 3, nullptr, "12", true, 3, 12},
        {"no number gives 0", 3, 3, "x", "x", true, 0, 0},
        {"empty gives 0", 5, 5, "", "", true, 0, 0},
        {"the hidden data time goes back as preset", 42, 7, nullptr, nullptr, true, 42, 7},
        {"the hidden data time goes back as its text", 42, 7, "9", nullptr, true, 9, 7},
        {"typing stops at three characters", 3, 3, nullptr, "1234", true, 3, 123},
        {"above a byte: held at 255", 3, 3, "999", "256", true, 255, 255},
        {"below 0: held at 0", 3, 3, "-1", "-5", true, 0, 0},
        {"cancel keeps the model", 3, 4, "9", "9", false, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config.holdTimeData = c.dataBefore;
        config.holdTimeRelay = c.relayBefore;
        // Setting the captions to "-" lets the last two checks prove that closing rewrote them.
        // The cancel case shows this happens even without a take-over.
        Form1->Label25->Caption = "-";
        Form1->Label28->Caption = "-";
        const TForm* shown = nullptr;
        String dataShown, relayShown;
        // The callback runs inside the dialog's modal loop, so it records the preset texts first
        // and only then edits and closes.
        whenModal([&](TForm& form) {
            shown = &form;
            dataShown = Form4->FlatEdit1->Text;
            relayShown = Form4->FlatEdit2->Text;
            if (c.dataText) Form4->FlatEdit1->Text = c.dataText;
            // Typing goes through the edit's MaxLength of 3, which is why "1234" arrives as 123.
            if (c.relayTyped) Form4->FlatEdit2->userType(c.relayTyped);
            (c.accept ? Form4->SpeedButton1 : Form4->SpeedButton2)->userClick();
        });
        Form1->Halte1->Click(); // the menu entry is hidden
        EXPECT_EQ(shown, Form4);
        EXPECT_FALSE(Form4->isModal());
        EXPECT_EQ(dataShown, IntToStr(c.dataBefore));
        EXPECT_EQ(relayShown, IntToStr(c.relayBefore));
        EXPECT_EQ(config.holdTimeData, c.dataAfter);
        EXPECT_EQ(config.holdTimeRelay, c.relayAfter);
        EXPECT_EQ(Form1->Label25->Caption.get(), IntToStr(c.dataAfter));
        EXPECT_EQ(Form1->Label28->Caption.get(), IntToStr(c.relayAfter));
    }
}

// Typing "20" and closing by the window's box leaves the fixture's relay time of 3 in the model.
// Label28 is still rewritten from "-" to "3".
TEST_F(HoldTimeDialog, ClosingByTheWindowKeepsTheModelAndRefreshesAllTheSame) {
    Form1->Label28->Caption = "-";
    whenModal([](TForm&) {
        Form4->FlatEdit2->userType("20");
        Form4->userCloseBox();
    });
    Form1->Halte1->Click();
    EXPECT_EQ(config.holdTimeRelay, 3);
    EXPECT_EQ(Form1->Label28->Caption.get(), "3");
}

TEST_F(HoldTimeDialog, ControlsAsDesigned) {
    EXPECT_EQ(Form4->Caption.get(), "Haltezeiten");
    for (TControl* hidden : std::initializer_list<TControl*>{Form4->Label1, Form4->FlatEdit1, Form4->Label2})
        EXPECT_FALSE(hidden->Visible.get()) << hidden->Name;
    EXPECT_EQ(Form4->Label1->Caption.get(), "Dateneinblendung :");
    EXPECT_EQ(Form4->Label3->Caption.get(), "Relais :");
    EXPECT_EQ(Form4->FlatEdit1->MaxLength.get(), 3);
    EXPECT_EQ(Form4->FlatEdit2->MaxLength.get(), 3);
    // The escape is split from "bernehmen" because a hex escape would otherwise take in the hex
    // digits "be" that follow it.
    EXPECT_EQ(Form4->SpeedButton1->Caption.get(), "\xFC"
                                                  "bernehmen");
    EXPECT_EQ(Form4->SpeedButton2->Caption.get(), "abbrechen");
}

} // namespace
