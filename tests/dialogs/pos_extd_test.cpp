// The POS Extended dialog as the POS dialog's "Extended" button shows it: the preset, the
// take-over, the keyword slots and what "abbrechen" keeps.
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "tests/support/files_fixture.h"

#include <functional>

namespace {

using namespace testsupport;
using platform::testing::whenModal;

// The fixture's helpers open POS Extended through the POS dialog and address the slot and action
// buttons by their 1-based numbers.
class PosExtended : public FilesTest {
protected:
    // Runs `inside` in POS Extended, opened from the POS menu's dialog; both are cancelled
    // afterwards unless `inside` closed them ("abbrechen" writes nothing more).
    static void inPosExtended(const std::function<void()>& inside) {
        // The POS Extended callback is registered before the POS dialog's SpeedButton3 opens that
        // dialog. Afterwards SpeedButton1 cancels the POS dialog.
        whenModal([inside](TForm&) {
            whenModal([inside](TForm&) {
                inside();
                // The dialog is cancelled only when still open, because inside may already have
                // taken over or cancelled.
                if (Form12->ModalResult == mrNone) Form12->SpeedButton1->userClick();
            });
            Form9->SpeedButton3->userClick();
            Form9->SpeedButton1->userClick();
        });
        Form1->POS1->userClick();
    }
    // Numbers are 1-based, so slot(1) clicks the first slot button and action(8) the eighth action
    // button.
    static void slot(int number) { Form12->keywordSlotButtons[std::size_t(number - 1)]->userClick(); }
    static void action(int number) { Form12->keywordActionButtons[std::size_t(number - 1)]->userClick(); }
    // The number of the checked action button; 0 when none is checked.
    static int checkedAction() {
        int checked = 0;
        for (int a = 0; a < KEYWORD_ACTION_COUNT; ++a)
            if (Form12->keywordActionButtons[std::size_t(a)]->Checked) checked = a + 1;
        return checked;
    }
    static int downSlot() {
        for (int k = 0; k < POS_KEYWORD_COUNT; ++k)
            if (Form12->keywordSlotButtons[std::size_t(k)]->Down) return k + 1;
        return 0;
    }
    // The length is kept equal to the text's size, the same way the take-over writes it.
    static void keyword(int k, const String& text, int action) {
        config.posExtKeyword[k] = text;
        config.posExtKeywordLength[k] = std::int32_t(text.size());
        config.posExtKeywordAction[k] = action;
    }
};

// Slot buttons are named AKTION1 onward with captions 1 onward, and action buttons are named AKT1
// onward. Only action button 1 and buttons 6 onward are visible.
TEST_F(PosExtended, TheSlotAndActionButtonsAreFoundByName) {
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        ASSERT_NE(Form12->keywordSlotButtons[std::size_t(k)], nullptr);
        EXPECT_EQ(Form12->keywordSlotButtons[std::size_t(k)]->Name, "AKTION" + std::to_string(k + 1));
        EXPECT_EQ(Form12->keywordSlotButtons[std::size_t(k)]->Caption.get(), std::to_string(k + 1));
    }
    for (int a = 0; a < KEYWORD_ACTION_COUNT; ++a) {
        ASSERT_NE(Form12->keywordActionButtons[std::size_t(a)], nullptr);
        EXPECT_EQ(Form12->keywordActionButtons[std::size_t(a)]->Name, "AKT" + std::to_string(a + 1));
        // "Farbe rot" .. "Farbe weiß" are not offered.
        EXPECT_EQ(Form12->keywordActionButtons[std::size_t(a)]->Visible.get(), a == 0 || a >= 5);
    }
}

// Stored action 5 shows as button 6, and clicking button 8 stores 7, so the button number is the
// stored action plus one. The blank count is clamped to 0..20, with non-numbers giving 0. The
// clicks flip the first check box and the blank mode, so each case expects the opposite of its
// preset there.
TEST_F(PosExtended, ShowsTheModelAndTakesOverWhatIsTyped) {
    struct {
        const char* what;
        int limit40, showHeader, blankMode;
        const char* blankTyped;
        int blankAfter;
    } cases[] = {
        {"a count within 0..20", 1, 1, 1, "7", 7}, {"20", 0, 0, 0, "20", 20},
        {"above 20 gives 20", 1, 0, 0, "25", 20},  {"below 0 gives 0", 0, 1, 1, "-5", 0},
        {"empty gives 0", 0, 0, 1, "", 0},         {"letters give 0", 1, 1, 0, "ab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config.posExtLimit40 = c.limit40;
        config.posExtShowHeader = c.showHeader;
        config.posExtBlankMode = c.blankMode;
        config.posExtBlankMax = 13;
        config.posExtStartText = "<STX>";
        config.posExtStartLength = 5;
        config.posExtEndText = "SUMME";
        config.posExtEndLength = 5;
        keyword(0, "MwSt", 5);
        struct {
            bool limit40, header, maxMode, skipMode;
            String start, end, blank, keyword;
            int action, slot;
        } shown;
        inPosExtended([&] {
            // The snapshot is taken before any edit, so it holds the preset alone.
            shown = {Form12->CheckBox1->Checked,
                     Form12->CheckBox2->Checked,
                     Form12->FlatRadioButton1->Checked,
                     Form12->FlatRadioButton2->Checked,
                     Form12->Edit1->Text,
                     Form12->Edit2->Text,
                     Form12->Edit3->Text,
                     Form12->Edit4->Text,
                     checkedAction(),
                     downSlot()};
            Form12->CheckBox1->userClick();
            Form12->Edit1->userType("<ESC>~A");
            Form12->Edit2->userType("");
            Form12->Edit3->userType(c.blankTyped);
            (c.blankMode == 0 ? Form12->FlatRadioButton2 : Form12->FlatRadioButton1)->userClick();
            Form12->Edit4->userType("Bar");
            action(8);
            Form12->SpeedButton2->userClick();
        });
        EXPECT_EQ(shown.limit40, c.limit40 == 1);
        EXPECT_EQ(shown.header, c.showHeader == 1);
        EXPECT_EQ(shown.maxMode, c.blankMode == 0);
        EXPECT_EQ(shown.skipMode, c.blankMode == 1);
        EXPECT_EQ(shown.start, "<STX>");
        EXPECT_EQ(shown.end, "SUMME");
        EXPECT_EQ(shown.blank, "13");
        EXPECT_EQ(shown.keyword, "MwSt");
        EXPECT_EQ(shown.action, 6);
        EXPECT_EQ(shown.slot, 1);

        EXPECT_EQ(config.posExtLimit40, 1 - c.limit40);
        EXPECT_EQ(config.posExtShowHeader, c.showHeader); // invisible: the user cannot change it
        EXPECT_EQ(config.posExtBlankMode, 1 - c.blankMode);
        EXPECT_EQ(config.posExtBlankMax, c.blankAfter);
        EXPECT_EQ(config.posExtStartText, "<ESC>~A");
        // "<ESC>~A" is stored with a length of 7, the text's own character count.
        EXPECT_EQ(config.posExtStartLength, 7);
        EXPECT_EQ(config.posExtEndText, "");
        EXPECT_EQ(config.posExtEndLength, 0);
        EXPECT_EQ(config.posExtKeyword[0], "Bar");
        EXPECT_EQ(config.posExtKeywordLength[0], 3);
        EXPECT_EQ(config.posExtKeywordAction[0], 7);
    }
}

// The start and end fields stop at 28 characters and the keyword field at 14, and the stored
// lengths follow the cut texts.
TEST_F(PosExtended, TextsLongerThanTheirFieldsCannotBeTyped) {
    inPosExtended([] {
        Form12->Edit1->userType(std::string(30, 's'));
        Form12->Edit2->userType(std::string(30, 'e'));
        Form12->Edit4->userType(std::string(16, 'k'));
        Form12->SpeedButton2->userClick();
    });
    EXPECT_EQ(config.posExtStartText, std::string(28, 's'));
    EXPECT_EQ(config.posExtEndLength, 28);
    EXPECT_EQ(config.posExtKeyword[0], std::string(14, 'k'));
    EXPECT_EQ(config.posExtKeywordLength[0], 14);
}

// A slot switch commits the shown slot; "übernehmen" commits the slot that is down; "abbrechen"
// keeps what switches committed.
TEST_F(PosExtended, KeywordSlots) {
    // In the first case, "MwSt" and button 6 go into slot 1; switching to slot 3 commits slot 1 as
    // "MwSt" with action 5, and "Storno" typed into slot 3 is lost with "abbrechen". In the third
    // case, clicking the shown slot 2 does not reload it, so "neu" stays in the field but is never
    // committed.
    struct {
        const char* what;
        std::function<void()> steps;
        std::vector<String> keywords; // slots 1..4 afterwards
        std::vector<int> actions;     // slots 1..4 afterwards
    } cases[] = {
        {"switch, then abbrechen keeps the committed slot",
         [] {
             Form12->Edit4->userType("MwSt");
             action(6);
             slot(3);
             Form12->Edit4->userType("Storno");
             Form12->SpeedButton1->userClick();
         },
         {"MwSt", "b", "", "d"},
         {5, 2, 0, 4}},
        {"übernehmen commits the shown slot too",
         [] {
             slot(2);
             Form12->Edit4->userType("Rabatt");
             action(8);
             Form12->SpeedButton2->userClick();
         },
         {"a", "Rabatt", "", "d"},
         {1, 7, 0, 4}},
        {"clicking the shown slot changes nothing",
         [] {
             slot(2);
             Form12->Edit4->userType("neu");
             slot(2);
             EXPECT_EQ(Form12->Edit4->Text.get(), "neu");
             Form12->SpeedButton1->userClick();
         },
         {"a", "b", "", "d"},
         {1, 2, 0, 4}},
        {"a switch shows the slot's keyword and action",
         [] {
             slot(4);
             EXPECT_EQ(Form12->Edit4->Text.get(), "d");
             EXPECT_EQ(checkedAction(), 5);
             slot(3);
             EXPECT_EQ(Form12->Edit4->Text.get(), "");
             // Slot 3 stores action 0, which shows as button 1.
             EXPECT_EQ(checkedAction(), 1);
             Form12->SpeedButton1->userClick();
         },
         {"a", "b", "", "d"},
         {1, 2, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The four slots are reset per case, because switches commit into the model even when a
        // case ends with "abbrechen".
        keyword(0, "a", 1);
        keyword(1, "b", 2);
        keyword(2, "", 0);
        keyword(3, "d", 4);
        inPosExtended(c.steps);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(config.posExtKeyword[k], c.keywords[std::size_t(k)]) << k;
            EXPECT_EQ(config.posExtKeywordLength[k], std::int32_t(c.keywords[std::size_t(k)].size())) << k;
            EXPECT_EQ(config.posExtKeywordAction[k], c.actions[std::size_t(k)]) << k;
        }
    }
}

// The first showing left slot 5 down, yet the second opens on slot 1 with its keyword. A switch
// then commits slot 1 and leaves slot 5's "fuenf" untouched.
TEST_F(PosExtended, EveryShowingStartsOnSlot1) {
    keyword(0, "eins", 0);
    keyword(4, "fuenf", 7);
    inPosExtended([] {
        slot(5);
        Form12->SpeedButton1->userClick();
    });
    int shownSlot = 0;
    String shownKeyword;
    inPosExtended([&] {
        shownSlot = downSlot();
        shownKeyword = Form12->Edit4->Text;
        // A switch now commits the shown slot 1, not slot 5 of the last showing.
        Form12->Edit4->userType("EINS");
        slot(5);
        Form12->SpeedButton1->userClick();
    });
    EXPECT_EQ(shownSlot, 1);
    EXPECT_EQ(shownKeyword, "eins");
    EXPECT_EQ(config.posExtKeyword[0], "EINS");
    EXPECT_EQ(config.posExtKeyword[4], "fuenf");
}

// An action from a file or a device: 1..4 check an invisible button, which keeps the index; an
// index no button has checks none and is kept as well.
TEST_F(PosExtended, StoredActionsSurviveASwitchAndATakeOver) {
    // The cases map stored 0..7 to buttons 1..8 and check no button for 8, 255 and -1. In every
    // case the stored index survives a switch to slot 2 and a take-over, as long as no action
    // button is clicked.
    struct {
        int stored;
        int checked; // button number, 0 = none
    } cases[] = {{0, 1}, {1, 2}, {4, 5}, {5, 6}, {7, 8}, {8, 0}, {255, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        keyword(0, "x", c.stored);
        keyword(1, "y", c.stored);
        int shown = -1, shownInSlot2 = -1;
        inPosExtended([&] {
            shown = checkedAction();
            slot(2);
            shownInSlot2 = checkedAction();
            Form12->SpeedButton2->userClick();
        });
        EXPECT_EQ(shown, c.checked);
        EXPECT_EQ(shownInSlot2, c.checked);
        // Slot 1 is committed by the switch and slot 2 by "übernehmen", so both commit paths are
        // covered.
        EXPECT_EQ(config.posExtKeywordAction[0], c.stored);
        EXPECT_EQ(config.posExtKeywordAction[1], c.stored);
    }
}

} // namespace
