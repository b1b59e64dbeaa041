// Switching fields on and off, their automatic placement, the field dialog behind the CONF
// buttons and moving a field's block with the mouse.
#include "tests/support/editor_fixture.h"

namespace {

using platform::testing::whenModal;
using testsupport::EditorTest;
using FieldPlacement = EditorTest;

// Data field i as defined by a loaded configuration (not yet switched on).
void defineField(int i, int varType, int length) {
    // Sets only the variable type, the length and the Enabled flags of the field's CONF button and
    // check box. fieldEnabled and Checked are left alone, so the field stays off until a test
    // clicks its box or answers its dialog.
    config.fieldVarType[i] = varType;
    config.fieldLength[i] = length;
    Form1->confButtons[i]->Enabled = true;
    Form1->fieldCheckBoxes[i]->Enabled = true;
}

// Lays tag n and the clInfoBk colour straight onto cells first to first+length-1 without touching
// config, so the field behind tag n is not marked placed; layBlock(4, 200, 4) fills cells
// 200..203. Tag n stands for field index n-1, as field 0 and FlatCheckBox1 use tag 1.
void layBlock(int n, int first, int length) {
    for (int k = first; k < first + length; ++k) {
        Form1->cells[k]->Tag = n;
        Form1->cells[k]->Color = clInfoBk;
    }
}

TEST_F(FieldPlacement, CheckingAFieldPlacesItByItsVariableType) {
    // Only variable types 0 and 1 get placed on the screen; every other type, -1 included, is
    // switched on but left unplaced.
    struct {
        int varType;
        bool placed;
    } cases[] = {{0, true}, {1, true}, {2, false}, {4, false}, {8, false}, {11, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.varType);
        // Each round redefines field 0 with length 5 on a screen the previous round cleared, so a
        // placed block always lands at the first free run, cells 0 to 4.
        defineField(0, c.varType, 5);
        Form1->FlatCheckBox1->userClick();
        EXPECT_EQ(config.fieldEnabled[0], 1);
        EXPECT_EQ(config.fieldPlaced[0], c.placed ? 1 : 0);
        if (c.placed) {
            // Start cell, row and column count from 1: cell 0 gives start 1, row 1, column 1. A
            // block placed by the check box shows in clRed, unlike the clInfoBk that layBlock
            // paints.
            EXPECT_EQ(cellsWithTag(1), range(0, 4));
            EXPECT_EQ(cellsWithColor(clRed), range(0, 4));
            EXPECT_EQ(config.fieldColumn[0], 1);
            EXPECT_EQ(config.fieldRow[0], 1);
            EXPECT_EQ(config.fieldStartCell[0], 1);
        } else {
            EXPECT_TRUE(cellsWithTag(1).empty());
        }
        // The second click must both switch off and clear tag 1, otherwise the next case would
        // find cells 0 to 4 taken.
        Form1->FlatCheckBox1->userClick(); // off again
        EXPECT_EQ(config.fieldEnabled[0], 0);
        EXPECT_TRUE(cellsWithTag(1).empty());
    }
}

TEST_F(FieldPlacement, AutomaticPlacementTakesTheFirstFreeRun) {
    // Worked cases on 40 cells per row: taken cells 0..1 and 4..13 leave a gap of two, too small
    // for 3, so the block starts at 14; with 0..37 taken a block of 5 runs from 38 across the row
    // end to 42; with 0..634 taken the five cells 635..639 would fit exactly, yet the field stays
    // unplaced.
    struct {
        const char* what;
        std::vector<std::pair<int, int>> taken; // first cell, length (field 9)
        int length;
        int expectedStart; // -1: stays unplaced
    } cases[] = {
        {"behind a block at the start", {{0, 3}}, 5, 3},
        {"past a gap too small", {{0, 2}, {4, 10}}, 3, 14},
        {"a run may go on in the next row", {{0, 38}}, 5, 38},
        {"only the very last run is free: not tried", {{0, 635}}, 5, -1},
        {"no room at all", {{0, 640}}, 1, -1},
        {"longer than the screen", {}, 700, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // layBlock never clears tags, so every cell is reset first; otherwise the blocks of
        // earlier cases would still count as taken.
        for (TPanel* cell : Form1->cells) cell->Tag = 0;
        for (auto [first, length] : c.taken) layBlock(9, first, length);
        // Field 1's old placement is wiped so that the start, row and column checked below come
        // only from this round's click.
        config.fieldPlaced[1] = 0;
        config.fieldStartCell[1] = config.fieldRow[1] = config.fieldColumn[1] = 0;
        defineField(1, 0, c.length);
        // The box is cleared first so that the click below always turns field 1 on, whatever the
        // previous case left checked.
        Form1->FlatCheckBox2->Checked = false;
        Form1->FlatCheckBox2->userClick();
        EXPECT_EQ(config.fieldEnabled[1], 1);
        if (c.expectedStart < 0) {
            EXPECT_EQ(config.fieldPlaced[1], 0);
            EXPECT_TRUE(cellsWithTag(2).empty());
        } else {
            EXPECT_EQ(config.fieldPlaced[1], 1);
            EXPECT_EQ(cellsWithTag(2), range(c.expectedStart, c.expectedStart + c.length - 1));
            EXPECT_EQ(config.fieldStartCell[1], c.expectedStart + 1);
            // Row and column follow from the 0-based start: 38 gives row 38/40+1 = 1 and column
            // 38%40+1 = 39; 14 gives row 1, column 15.
            EXPECT_EQ(config.fieldRow[1], c.expectedStart / 40 + 1);
            EXPECT_EQ(config.fieldColumn[1], c.expectedStart % 40 + 1);
        }
    }
}

// A run already tagged for the field is adopted where it lies instead of being placed anew: cell
// 200 becomes start 201, row 200/40+1 = 6, column 1, and its cells are recoloured clInfoBk.
TEST_F(FieldPlacement, ABlockAlreadyOnTheScreenIsMarkedPlacedWhereItIs) {
    defineField(3, 0, 4);
    layBlock(4, 200, 4);
    // The cells are recoloured so that the clInfoBk check below can only pass if the click itself
    // painted them.
    for (int k = 200; k < 204; ++k) Form1->cells[k]->Color = clBtnFace;
    Form1->cells[200]->Caption = "T";
    Form1->FlatCheckBox4->userClick();
    EXPECT_EQ(config.fieldPlaced[3], 1);
    EXPECT_EQ(cellsWithTag(4), range(200, 203));
    EXPECT_EQ(cellsWithColor(clInfoBk), range(200, 203));
    EXPECT_EQ(config.fieldStartCell[3], 201);
    EXPECT_EQ(config.fieldRow[3], 6);
    EXPECT_EQ(config.fieldColumn[3], 1);
    EXPECT_EQ(Form1->cells[200]->Caption.get(), "T"); // captions are left alone
}

TEST_F(FieldPlacement, SwitchingOffClearsTheCellsAndOnlyDateAndTimeLoseTheirPosition) {
    // Each case lays a six-cell block on cells 300..305 with tag i+1 and a stored position of
    // start 301, row 8, column 21 (cell 300 is row 7, column 20 counted from 0), so a kept
    // position and a zeroed one are told apart.
    struct {
        int i;
        bool keepsPosition;
    } cases[] = {{5, true}, {DATE_FIELD, false}, {TIME_FIELD, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        const int n = c.i + 1;
        config.fieldLength[c.i] = 6;
        config.fieldVarType[c.i] = 0;
        layBlock(n, 300, 6);
        config.fieldEnabled[c.i] = config.fieldPlaced[c.i] = 1;
        config.fieldStartCell[c.i] = 301;
        config.fieldRow[c.i] = 8;
        config.fieldColumn[c.i] = 21;
        // setQuietly marks the box checked, so that the assignment of false below is a change from
        // true that switches the field off.
        Form1->fieldCheckBoxes[c.i]->Checked.setQuietly(true);
        Form1->fieldCheckBoxes[c.i]->Checked = false; // as code does for the hidden boxes
        EXPECT_EQ(config.fieldEnabled[c.i], 0);
        EXPECT_EQ(config.fieldPlaced[c.i], 0);
        EXPECT_TRUE(cellsWithTag(n).empty());
        EXPECT_EQ(Form1->cells[300]->Color.get(), clBtnFace);
        EXPECT_EQ(config.fieldStartCell[c.i], c.keepsPosition ? 301 : 0);
        EXPECT_EQ(config.fieldRow[c.i], c.keepsPosition ? 8 : 0);
        EXPECT_EQ(config.fieldColumn[c.i], c.keepsPosition ? 21 : 0);
    }
}

TEST_F(FieldPlacement, ACheckBoxTakesTheCursorColourAway) {
    // A press and release on cell 50 makes it the cursor, painted clWhite.
    press(50);
    release(50);
    ASSERT_EQ(Form1->cells[50]->Color.get(), clWhite);
    defineField(0, 2, 6);
    // Variable type 2 places nothing, yet the click still repaints the cursor cell clBtnFace while
    // cursorCell stays 50, so the position survives without its highlight.
    Form1->FlatCheckBox1->userClick();
    EXPECT_EQ(Form1->cells[50]->Color.get(), clBtnFace);
    EXPECT_EQ(cursorCell, 50);
}

// Field 1 of length 10 on cells 0..9, switched on.
class Dragging : public EditorTest {
protected:
    // Each drag test starts from field 0 auto-placed on cells 0..9; the captions "c" let a test
    // see which cells a drop clears.
    void SetUp() override {
        EditorTest::SetUp();
        defineField(0, 0, 10);
        Form1->FlatCheckBox1->userClick();
        ASSERT_EQ(cellsWithTag(1), range(0, 9));
        for (int k = 0; k < 10; ++k) Form1->cells[k]->Caption = "c";
    }
    // Pointer offsets in pixels from the pressed cell, counting 16 per column and 30 per row, with
    // +3 and +7 keeping the point inside a cell; from cell 0, px(35) and py(2) reach cell 2*40+35
    // = 115.
    static int px(int columns) { return columns * 16 + 3; }
    static int py(int rows) { return rows * 30 + 7; }
};

TEST_F(Dragging, ABlockFollowsThePointerAndLandsWhereReleased) {
    // The press lifts the block: its tags go to 0, it shows in clLime, and dragging stays 1 until
    // the release.
    press(0);
    EXPECT_EQ(dragging, 1);
    EXPECT_TRUE(cellsWithTag(1).empty()); // lifted
    EXPECT_EQ(cellsWithColor(clLime), range(0, 9));
    // The field's start, row and column already follow the pointer during the move: first cell 115
    // gives start 116, row 3, column 36.
    move(0, px(35), py(2));
    EXPECT_EQ(cellsWithColor(clLime), range(115, 124));
    EXPECT_EQ(config.fieldColumn[0], 36);
    EXPECT_EQ(config.fieldRow[0], 3);
    EXPECT_EQ(config.fieldStartCell[0], 116);
    release(0, px(35), py(2));
    EXPECT_EQ(dragging, 0);
    EXPECT_EQ(cellsWithTag(1), range(115, 124));
    EXPECT_EQ(cellsWithColor(clInfoBk), range(115, 124));
    EXPECT_TRUE(cellsWithColor(clLime).empty());
    // Only the landing cells lose their text; the cells left behind keep theirs. The release also
    // copies every tag into data set 0 of cellMap.
    EXPECT_EQ(Form1->cells[115]->Caption.get(), "");
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "c"); // the old cells keep their text
    for (int k = 0; k < CELL_COUNT; ++k) ASSERT_EQ(config.cellMap[k][0], Form1->cells[k]->Tag) << k;
}

TEST_F(Dragging, TheGrabbedCellKeepsItsPlaceInTheBlock) {
    // dragGrabOffset is the grabbed cell's position in the block. Moving one row and one column
    // takes cell 4 to 45, so the block starts at 45-4 = 41 and ends at 50, start cell 42.
    press(4); // the fifth cell of the block
    EXPECT_EQ(dragGrabOffset, 4);
    move(4, px(1), py(1)); // grabbed cell to column 5, row 1
    release(4, px(1), py(1));
    EXPECT_EQ(cellsWithTag(1), range(41, 50));
    EXPECT_EQ(config.fieldStartCell[0], 42);
}

TEST_F(Dragging, PointerLeftOfOrAboveThePressedCellCountsTheCellBefore) {
    // The first drop puts the block at 5*40+20 = 220, so there is room above and to the left of
    // it.
    press(0); // drop somewhere in the middle first
    move(0, px(20), py(5));
    release(0, px(20), py(5));
    press(220);
    // A negative offset of one pixel counts as a whole row and column back, so the target is
    // 220-40-1 = 179 and the start cell 180.
    move(220, -1, -1); // one pixel up and left: the cell before in both directions
    release(220, -1, -1);
    EXPECT_EQ(config.fieldStartCell[0], 220 - 40 - 1 + 1);
}

TEST_F(Dragging, PastTheRightEdgeTheBlockStaysFlushRight) {
    press(0);
    // Column 45 lies past column 39, the last, so the block is pushed left until its end sits at
    // column 39 of row 3, cells 150..159, and the grab point becomes its last cell, offset 9.
    move(0, px(45), py(3)); // beyond column 39
    EXPECT_EQ(cellsWithColor(clLime), range(150, 159));
    EXPECT_EQ(dragGrabOffset, 9);
    // Row 4, column 37 from cell 0 is cell 197; with offset 9 the block now ends there, covering
    // 188..197.
    move(0, px(37), py(4)); // back inside: the grab point is now the block's last cell
    EXPECT_EQ(cellsWithColor(clLime), range(197 - 9, 197));
    release(0, px(37), py(4));
    EXPECT_EQ(cellsWithTag(1), range(188, 197));
}

TEST_F(Dragging, TargetsOverAnotherFieldOrOffTheScreenAreIgnored) {
    config.fieldEnabled[1] = 1;
    // Field 2 is switched on and sits on cells 85..87, inside the cells 80..89 that a drop on row
    // 2 would need.
    layBlock(2, 85, 3); // field 2 on row 2, columns 5..7
    press(0);
    move(0, px(0), py(1)); // cells 40..49: free
    EXPECT_EQ(cellsWithColor(clLime), range(40, 49));
    // A move that would overlap another field leaves the block and its start cell where the last
    // valid move put them.
    move(0, px(0), py(2)); // cells 80..89 would cover field 2
    EXPECT_EQ(cellsWithColor(clLime), range(40, 49));
    // From cell 0, row 15 column 35 is cell 635; ten cells would end at 644, beyond the last cell
    // 639, so this move is dropped too and the release lands the block on 40..49.
    move(0, px(35), py(15)); // cells 635..644: past the last cell
    EXPECT_EQ(cellsWithColor(clLime), range(40, 49));
    EXPECT_EQ(config.fieldStartCell[0], 41);
    release(0, px(35), py(15));
    EXPECT_EQ(cellsWithTag(1), range(40, 49));
    EXPECT_EQ(cellsWithTag(2), range(85, 87));
}

TEST_F(Dragging, APressWithoutAMovePutsTheBlockBack) {
    // Press and release on the same cell lift the block and lay it down at its old place; laying
    // it down clears the captions of its cells, as any landing does.
    press(3);
    release(3);
    EXPECT_EQ(cellsWithTag(1), range(0, 9));
    EXPECT_EQ(cellsWithColor(clInfoBk), range(0, 9));
    EXPECT_EQ(Form1->cells[0]->Caption.get(), ""); // laid down anew: its cells hold no text
}

TEST_F(Dragging, OnlyALeftPressOnAnEnabledFieldLiftsIt) {
    // Neither a right press nor a left press on a switched-off field starts a drag: the press only
    // moves the cursor, and the move and release that follow leave the block on 0..9.
    struct {
        const char* what;
        TMouseButton button;
        bool enabled;
    } cases[] = {{"right button", mbRight, true}, {"field switched off", mbLeft, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fieldEnabled is set for each case, so the right-button case runs with the field on and
        // the second case with it off.
        config.fieldEnabled[0] = c.enabled ? 1 : 0;
        press(5, 5, 5, c.button);
        EXPECT_EQ(dragging, 0);
        EXPECT_EQ(cursorCell, 5);
        EXPECT_EQ(Form1->cells[5]->Color.get(), clWhite);
        EXPECT_EQ(cellsWithTag(1), range(0, 9));
        move(5, px(10), 0);
        release(5, px(10), 0, c.button);
        EXPECT_EQ(cellsWithTag(1), range(0, 9));
    }
}

TEST_F(Dragging, EveryReleaseCopiesTheScreenIntoTheCurrentDataSet) {
    // Placing by check box leaves cellMap untouched; only a release copies the screen's tags.
    for (int k = 0; k < 10; ++k) ASSERT_EQ(config.cellMap[k][0], 0); // placed, not yet copied
    press(300);
    // A press and release on cell 300, outside the block, still copies all CELL_COUNT tags into
    // data set 0 and moves the cursor there.
    release(300);
    EXPECT_EQ(cursorCell, 300);
    for (int k = 0; k < CELL_COUNT; ++k) ASSERT_EQ(config.cellMap[k][0], Form1->cells[k]->Tag) << k;
}

TEST_F(Dragging, APressMovesTheCursorAndMakesTheEditActive) {
    // ActiveControl is cleared so that the check below shows the press making Edit1 active.
    Form1->ActiveControl = nullptr;
    press(100);
    release(100);
    EXPECT_EQ(Form1->ActiveControl.get(), Form1->Edit1);
    press(101);
    EXPECT_EQ(Form1->cells[100]->Color.get(), clBtnFace);
    EXPECT_EQ(Form1->cells[101]->Color.get(), clWhite);
    // cursorRow and cursorColumn count from 0, unlike the field's row and column: cell 101 is row
    // 101/40 = 2, column 101%40 = 21.
    EXPECT_EQ(cursorRow, 2);
    EXPECT_EQ(cursorColumn, 21);
}

// The CONF buttons open the field dialog for their field and act on its answer.
class ConfButtons : public EditorTest {
protected:
    // Field 2, behind CONF3, gets length 4 and setMaxLength(2, 12); the cancel test sets a maximum
    // of 0 to show a field that cannot be switched on.
    void SetUp() override {
        EditorTest::SetUp();
        defineField(2, 0, 4);
        setMaxLength(2, 12);
    }
};

TEST_F(ConfButtons, AnAcceptedFieldIsSwitchedOnAndPlaced) {
    // whenModal runs this answer while the dialog is open: FlatEdit1 takes the length, FlatEdit3
    // the description, and SpeedButton2 accepts.
    whenModal([](TForm& form) {
        ASSERT_EQ(&form, Form2);
        Form2->FlatEdit1->userType("7");
        Form2->FlatEdit3->userType("Betrag");
        Form2->SpeedButton2->userClick();
    });
    Form1->CONF3->userClick();
    // Form2->Tag holds the 1-based number of the field the dialog served, 3 for CONF3. The
    // accepted field is auto-placed with its new length on cells 0..6 and copied into data set 0
    // of cellMap.
    EXPECT_EQ(Form2->Tag, 3);
    EXPECT_EQ(config.fieldLength[2], 7);
    EXPECT_EQ(config.fieldDescription[2], "Betrag");
    EXPECT_EQ(Form1->FlatCheckBox3->Caption.get(), "Betrag");
    EXPECT_TRUE(Form1->FlatCheckBox3->Checked.get());
    EXPECT_EQ(config.fieldEnabled[2], 1);
    EXPECT_EQ(config.fieldPlaced[2], 1);
    EXPECT_EQ(cellsWithTag(3), range(0, 6));
    for (int k = 0; k < CELL_COUNT; ++k) ASSERT_EQ(config.cellMap[k][0], Form1->cells[k]->Tag) << k;
}

// However the field window closes, a shown screen gets the keys back at its cursor; a hidden one
// does not, and letters typed next change no cell.
TEST_F(ConfButtons, TheKeysGoBackToTheScreenOnlyWhereItIsShown) {
    // A pointer to a member of TForm2 picks which dialog button closes it, so one loop covers both
    // cancel and accept.
    const struct {
        const char* button;
        TSpeedButton* TForm2::*which;
    } buttons[] = {{"abbrechen", &TForm2::SpeedButton1}, {"uebernehmen", &TForm2::SpeedButton2}};
    // Four rounds: each button, once with the screen group hidden and once shown.
    for (bool shown : {false, true})
        for (const auto& b : buttons) {
            SCOPED_TRACE(String(b.button) + (shown ? ", screen shown" : ", screen hidden"));
            Form1->GroupBox1->Visible = shown;
            Form1->cells[0]->Caption = "c";
            cursorCell = 0;
            // RadioButton1 is made active so that focus staying away from the screen shows in the
            // check below.
            Form1->ActiveControl = Form1->RadioButton1;
            whenModal([&](TForm&) { (Form2->*b.which)->userClick(); });
            Form1->CONF3->userClick();
            EXPECT_EQ(Form1->ActiveControl.get(),
                      shown ? static_cast<TWinControl*>(Form1->Edit1) : Form1->RadioButton1);
            // A typed letter reaches cell 0 at the cursor only when the screen is shown; while it
            // is hidden, the caption stays "c".
            type('Z');
            EXPECT_EQ(Form1->cells[0]->Caption.get(), shown ? "Z" : "c");
        }
}

TEST_F(ConfButtons, CancelOrALengthOfNoneLeavesTheFieldOff) {
    struct {
        const char* what;
        int maxLength;
        std::function<void()> answer;
    } cases[] = {
        {"abbrechen", 12, [] { Form2->SpeedButton1->userClick(); }},
        {"no image: the maximum is 0", 0,
         [] {
             Form2->FlatEdit1->userType("5");
             Form2->SpeedButton2->userClick();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMaxLength(2, c.maxLength);
        // fieldLength is reset to 0 so that no length left by an earlier case could let the field
        // be placed.
        config.fieldLength[2] = 0;
        whenModal([&](TForm&) { c.answer(); });
        Form1->CONF3->userClick();
        // Both answers must end with Form2->Tag 0, the box unchecked and no cell tagged 3.
        EXPECT_EQ(Form2->Tag, 0);
        EXPECT_FALSE(Form1->FlatCheckBox3->Checked.get());
        EXPECT_EQ(config.fieldEnabled[2], 0);
        EXPECT_TRUE(cellsWithTag(3).empty());
    }
}

TEST_F(ConfButtons, TheCloseBoxSwitchesTheFieldOnWithItsValuesUnchanged) {
    // The typed description "neu" is dropped by the close box, while the field is still switched
    // on and placed with its old length 4 on cells 0..3.
    config.fieldDescription[2] = "alt";
    whenModal([](TForm&) {
        Form2->FlatEdit3->userType("neu");
        Form2->userCloseBox();
    });
    Form1->CONF3->userClick();
    EXPECT_EQ(Form2->Tag, 3);
    EXPECT_EQ(config.fieldDescription[2], "alt");
    EXPECT_EQ(config.fieldLength[2], 4);
    EXPECT_EQ(config.fieldEnabled[2], 1);
    EXPECT_EQ(cellsWithTag(3), range(0, 3));
}

TEST_F(ConfButtons, TheDialogIsPresetFromTheWorkingView) {
    // FlatEdit1, the length edit, is enabled by the dialog for variable types 0 and 1, disabled
    // for 2 and 11, and left as it was for -1, which the two -1 cases show from either starting
    // state.
    struct {
        int varType;
        bool lengthEditBefore;
        bool lengthEditAfter;
    } cases[] = {{0, false, true},  {1, false, true}, {2, true, false},
                 {11, true, false}, {-1, true, true}, {-1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.varType);
        config.fieldVarType[2] = c.varType;
        config.fieldConversion[2] = 3;
        config.fieldOffset[2] = 208;
        config.fieldColumn[2] = 7;
        config.fieldRow[2] = 9;
        config.fieldDescription[2] = "Konto";
        Form2->FlatEdit1->Enabled = c.lengthEditBefore;
        struct Seen {
            String x, y, offset, description;
            int conversion, varType;
            bool lengthEnabled;
            int tag;
        } seen{};
        // The dialog is read while open and then cancelled, so only its preset values are checked:
        // Label2 shows column 7, Label4 row 9, FlatEdit2 the offset, and the two combo boxes hold
        // the conversion and the variable type as item indexes.
        whenModal([&](TForm&) {
            seen = {Form2->Label2->Caption,          Form2->Label4->Caption,
                    Form2->FlatEdit2->Text,          Form2->FlatEdit3->Text,
                    Form2->FlatComboBox1->ItemIndex, Form2->FlatComboBox2->ItemIndex,
                    Form2->FlatEdit1->Enabled,       Form2->Tag};
            Form2->SpeedButton1->userClick();
        });
        Form1->CONF3->userClick();
        EXPECT_EQ(seen.x, "7");
        EXPECT_EQ(seen.y, "9");
        EXPECT_EQ(seen.offset, "208");
        EXPECT_EQ(seen.description, "Konto");
        EXPECT_EQ(seen.conversion, 3);
        EXPECT_EQ(seen.varType, c.varType);
        EXPECT_EQ(seen.lengthEnabled, c.lengthEditAfter);
        EXPECT_EQ(seen.tag, 3);
    }
}

} // namespace
