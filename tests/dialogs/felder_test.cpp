// The field dialog as the CONF buttons show it: length limits, variable types, taking over.
#include "tests/support/editor_fixture.h"

namespace {

using platform::testing::whenModal;
using testsupport::EditorTest;

// Data field 5 (index 4), defined as "Daten", its longest length 12.
class FieldDialog : public EditorTest {
protected:
    // Gives field 5 the variable type 0, conversion 1 and stored length 5, enables its CONF button
    // and checkbox, and sets its maximum length to 12.
    void SetUp() override {
        EditorTest::SetUp();
        config.fieldVarType[4] = 0;
        config.fieldConversion[4] = 1;
        config.fieldLength[4] = 5;
        Form1->CONF5->Enabled = true;
        Form1->FlatCheckBox5->Enabled = true;
        setMaxLength(4, 12);
    }
    // Opens the dialog from CONF5 and runs `inside` in its modal loop.
    static void openField5(std::function<void()> inside) {
        // Queues `inside` for the modal loop that the click on CONF5 opens.
        whenModal([inside](TForm&) { inside(); });
        Form1->CONF5->userClick();
    }
    // SpeedButton2 is "übernehmen"; SpeedButton1 is used to cancel.
    static void accept() { Form2->SpeedButton2->userClick(); }
    // Field 5 on the screen at the given position (1-based), switched on.
    static void placeField5(int column, int row, int length) {
        // The start cell is 1-based on 40 columns: (row - 1) * 40 + column, so column 38, row 2
        // gives 78. The loop marks 0-based cells start - 1 onward, so 77..79 for length 3. The
        // checkbox is set quietly so that its handler does not run.
        config.fieldLength[4] = length;
        config.fieldColumn[4] = column;
        config.fieldRow[4] = row;
        config.fieldStartCell[4] = (row - 1) * 40 + column;
        config.fieldPlaced[4] = 1;
        config.fieldEnabled[4] = 1;
        Form1->FlatCheckBox5->Checked.setQuietly(true);
        for (int k = config.fieldStartCell[4] - 1; k < config.fieldStartCell[4] - 1 + length; ++k) {
            Form1->cells[k]->Tag = 5;
            Form1->cells[k]->Color = clInfoBk;
        }
    }
};

// On open the edit shows the smaller of the stored length and the maximum, so stored 5 with
// maximum 3 shows "3". Typed values above the maximum become the maximum, so "40" turns into "12".
// With a maximum of 0 every value shows "0". Letters stay as typed. The dialog also records field
// 5 and the maximum it used.
TEST_F(FieldDialog, TheLengthEditNeverShowsMoreThanTheMaximum) {
    struct {
        const char* what;
        int maxLength;
        int stored;
        const char* typed;
        const char* shownOnOpen;
        const char* shownAfterTyping;
    } cases[] = {
        {"within the maximum", 12, 5, "9", "5", "9"},
        {"above the maximum while typing", 12, 5, "40", "5", "12"},
        {"a stored length above the maximum", 3, 5, "2", "3", "2"},
        {"no image: every maximum is 0", 0, 5, "7", "0", "0"},
        {"letters read as 0", 12, 5, "ab", "5", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMaxLength(4, c.maxLength);
        config.fieldLength[4] = c.stored;
        String onOpen, afterTyping;
        openField5([&] {
            onOpen = Form2->FlatEdit1->Text;
            Form2->FlatEdit1->userType(c.typed);
            afterTyping = Form2->FlatEdit1->Text;
            Form2->SpeedButton1->userClick();
        });
        EXPECT_EQ(onOpen, c.shownOnOpen);
        EXPECT_EQ(afterTyping, c.shownAfterTyping);
        EXPECT_EQ(editedField, 5);
        EXPECT_EQ(maxFieldLength, c.maxLength);
    }
}

// The table is set to 7 for data set 2 and SpeedButton1's Tag to 2, and the maximum the dialog
// used is 7.
TEST_F(FieldDialog, TheMaximumComesFromTheCurrentDataSetsFieldTable) {
    setMaxLength(4, 7, 2);
    Form1->SpeedButton1->Tag = 2;
    openField5([] { Form2->SpeedButton1->userClick(); });
    EXPECT_EQ(maxFieldLength, 7);
}

// A length within the maximum is kept; "0" or empty takes the maximum, 12. With a maximum of 0 the
// length stays 0 and Form2->Tag stays 0, so the field stays off. The description goes to the
// config and the checkbox caption, type and conversion stay, and the offset becomes 0.
TEST_F(FieldDialog, TakingOverWritesTheWorkingView) {
    struct {
        const char* what;
        const char* length;
        int maxLength;
        int lengthAfter;
        int tagAfter;
    } cases[] = {
        {"a length within the maximum", "8", 12, 8, 5},
        {"0 takes the maximum", "0", 12, 12, 5},
        {"an empty length takes the maximum", "", 12, 12, 5},
        {"no maximum: the field stays off", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMaxLength(4, c.maxLength);
        config.fieldColumn[4] = 3;
        config.fieldRow[4] = 4;
        openField5([&] {
            Form2->FlatEdit1->userType(c.length);
            Form2->FlatEdit3->userType("Summe");
            accept();
        });
        EXPECT_EQ(Form2->Tag, c.tagAfter);
        EXPECT_EQ(config.fieldLength[4], c.lengthAfter);
        EXPECT_EQ(config.fieldDescription[4], "Summe");
        EXPECT_EQ(Form1->FlatCheckBox5->Caption.get(), "Summe");
        EXPECT_EQ(config.fieldVarType[4], 0);
        EXPECT_EQ(config.fieldConversion[4], 1);
        EXPECT_EQ(config.fieldOffset[4], 0);
        // The position comes back from the dialog; an accepted field is then placed on the free screen.
        EXPECT_EQ(config.fieldColumn[4], c.tagAfter ? 1 : 3);
        EXPECT_EQ(config.fieldRow[4], c.tagAfter ? 1 : 4);
        // Unchecks field 5 so that the next case starts from a field that is switched off.
        Form1->FlatCheckBox5->Checked = false;
    }
}

// Cancelling after typing keeps the length 5, an empty description, Tag 0 and the field switched
// off.
TEST_F(FieldDialog, CancelLeavesTheWorkingViewAlone) {
    openField5([] {
        Form2->FlatEdit1->userType("9");
        Form2->FlatEdit3->userType("anders");
        Form2->SpeedButton1->userClick();
    });
    EXPECT_EQ(Form2->Tag, 0);
    EXPECT_EQ(config.fieldLength[4], 5);
    EXPECT_EQ(config.fieldDescription[4], "");
    EXPECT_EQ(config.fieldEnabled[4], 0);
}

// The field sits on cells 77..79, and length 5 lays it on 77..81, taking over cell 81 from field
// 9. The stored start cell is 1-based (78), the cursor 0-based (77). Every entry of cellMap must
// match its cell's Tag afterwards.
TEST_F(FieldDialog, APlacedFieldIsLaidDownAgainWithItsNewLength) {
    placeField5(38, 2, 3); // cells 77..79
    // Each cell gets the text "z", so the checks below can tell which cells were cleared.
    for (int k = 77; k <= 81; ++k) Form1->cells[k]->Caption = "z";
    Form1->cells[81]->Tag = 9; // another field's cell on the new run is taken over
    openField5([] {
        Form2->FlatEdit1->userType("5");
        accept();
    });
    EXPECT_EQ(cellsWithTag(5), range(77, 81));
    EXPECT_EQ(cellsWithColor(clInfoBk), range(77, 81));
    // The block's own cells keep their text; the cells it newly covers are cleared.
    for (int k = 77; k <= 81; ++k) EXPECT_EQ(Form1->cells[k]->Caption.get(), k <= 79 ? "z" : "") << k;
    EXPECT_EQ(config.fieldStartCell[4], 78);
    EXPECT_EQ(cursorCell, 77);
    EXPECT_EQ(config.fieldPlaced[4], 1);
    for (int k = 0; k < CELL_COUNT; ++k) ASSERT_EQ(config.cellMap[k][0], Form1->cells[k]->Tag) << k;
}

TEST_F(FieldDialog, AShorterLengthFreesTheRestAndTheLastCellToo) {
    // Column 36, row 16 gives start cell 636, so 0-based cells 635..639 for length 5. Length 2
    // keeps 635..636 and frees the rest, 639 included, to tag 0 and clBtnFace.
    placeField5(36, 16, 5); // cells 635..639
    openField5([] {
        Form2->FlatEdit1->userType("2");
        accept();
    });
    EXPECT_EQ(cellsWithTag(5), range(635, 636));
    EXPECT_EQ(Form1->cells[639]->Tag, 0);
    EXPECT_EQ(Form1->cells[639]->Color.get(), clBtnFace);
}

TEST_F(FieldDialog, ABlockThatWouldRunPastTheLastCellStopsThere) {
    // Column 38, row 16 gives cells 637..638. Length 10 would run past cell 639, so the block
    // stops there while the stored length stays 10.
    placeField5(38, 16, 2); // cells 637..638
    openField5([] {
        Form2->FlatEdit1->userType("10");
        accept();
    });
    EXPECT_EQ(config.fieldLength[4], 10);
    EXPECT_EQ(cellsWithTag(5), range(637, 639));
    EXPECT_EQ(cursorCell, 637);
    for (TSpeedButton* b : Form1->confButtons) { // the controls next to the cells are untouched
        EXPECT_EQ(b->Caption.get(), "...");
        EXPECT_EQ(b->Tag, 0);
    }
}

// Types 0 and 1 leave length and offset empty and editable. Types 2, 3, 4 and 8 set length 6, and
// 5, 6, 7, 9, 10 and 11 set length 2; all of these set offset 208 and lock both edits.
TEST_F(FieldDialog, AVariableTypeSetsLengthAndOffset) {
    struct {
        int varType;
        const char *length, *offset;
        bool editable;
    } cases[] = {{0, "", "", true},      {1, "", "", true},       {2, "6", "208", false},
                 {3, "6", "208", false}, {4, "6", "208", false},  {8, "6", "208", false},
                 {5, "2", "208", false}, {6, "2", "208", false},  {7, "2", "208", false},
                 {9, "2", "208", false}, {10, "2", "208", false}, {11, "2", "208", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.varType);
        String length, offset;
        bool lengthEnabled = false, offsetEnabled = false;
        openField5([&] {
            // The list is disabled as designed; enabled here to reach its handler.
            Form2->FlatComboBox2->Enabled = true;
            Form2->FlatComboBox2->userSelect(c.varType);
            length = Form2->FlatEdit1->Text;
            offset = Form2->FlatEdit2->Text;
            lengthEnabled = Form2->FlatEdit1->Enabled;
            offsetEnabled = Form2->FlatEdit2->Enabled;
            Form2->SpeedButton1->userClick();
        });
        // Disabled again after the dialog, so the next case and later tests see the list as
        // designed.
        Form2->FlatComboBox2->Enabled = false;
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(lengthEnabled, c.editable);
        EXPECT_EQ(offsetEnabled, c.editable);
    }
}

// Checks the dialog's designed state without opening it. The strings hold Latin-1 bytes, such as
// \xE4 for "ä" and \xFC for "ü".
TEST_F(FieldDialog, ControlsAsDesigned) {
    EXPECT_EQ(Form2->Caption.get(), "Felder");
    EXPECT_EQ(Form2->FlatComboBox1->Items.Count(), 5);
    EXPECT_EQ(Form2->FlatComboBox2->Items.Count(), 12);
    EXPECT_EQ(Form2->FlatComboBox2->Items[1], "Datenz\xE4hler");
    EXPECT_FALSE(Form2->FlatComboBox1->Enabled.get());
    EXPECT_FALSE(Form2->FlatComboBox2->Enabled.get());
    EXPECT_FALSE(Form2->FlatEdit2->Enabled.get());
    EXPECT_EQ(Form2->FlatEdit2->MaxLength.get(), 4);
    EXPECT_FALSE(Form2->Label2->Visible.get());
    EXPECT_FALSE(Form2->Label4->Visible.get());
    EXPECT_EQ(Form2->SpeedButton2->Caption.get(), "\xFC"
                                                  "bernehmen");
    EXPECT_EQ(Form2->Label1->Caption.get(), "L\xE4nge");
}

} // namespace
