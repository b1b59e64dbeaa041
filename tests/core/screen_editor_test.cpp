// The main window at start, its text screen and the keys that edit the screen text.
#include "tests/support/editor_fixture.h"

#include "platform/system.h"

#include <cstring>

namespace {

using testsupport::EditorTest;
using ScreenEditor = EditorTest;

// The first loop covers the data fields, whose var type and conversion start at -1 in the live
// config and in every data set's store; the second covers the date and time fields, whose var type
// starts at 0 in both places.
TEST_F(ScreenEditor, StartsWithTheDefaultModel) {
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        EXPECT_EQ(config.fieldVarType[i], -1) << i;
        EXPECT_EQ(config.fieldConversion[i], -1) << i;
        for (int d = 0; d < DATA_SET_COUNT; ++d) {
            EXPECT_EQ(config.storeVarType[i][d], -1);
            EXPECT_EQ(config.storeConversion[i][d], -1);
        }
    }
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        EXPECT_EQ(config.fieldVarType[i], 0);
        for (int d = 0; d < DATA_SET_COUNT; ++d) EXPECT_EQ(config.storeVarType[i][d], 0);
    }
    EXPECT_EQ(config.deviceBaudIndex, 3);
    EXPECT_EQ(config.holdTimeData, 3);
    EXPECT_EQ(config.holdTimeRelay, 3);
    // The loaded image name and the config name both start as default.bin.
    EXPECT_EQ(config.imageFileName, "default.bin");
    EXPECT_EQ(configName, "default.bin");
    // No cell holds the cursor until one is clicked.
    EXPECT_EQ(cursorCell, NO_CELL);
    EXPECT_EQ(Form1->SpeedButton1->Tag, 0);
}

// The sampled cells are the first, the end of row 0, the start of row 1, a middle one and the last
// of the 40 by 16 grid; cell 321 is row 8, column 1, so it sits at Left 8+16=24 and Top
// 16+8*30=256.
TEST_F(ScreenEditor, FormCreateBuildsTheCellsAndTheControlArrays) {
    for (int k : {0, 39, 40, 321, 639}) {
        TPanel* cell = Form1->cells[k];
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Parent.get(), Form1->GroupBox1);
        EXPECT_EQ(cell->Owner(), Form1);
        EXPECT_EQ(cell->Left.get(), 8 + 16 * (k % 40)) << k;
        EXPECT_EQ(cell->Top.get(), 16 + 30 * (k / 40)) << k;
        EXPECT_EQ(cell->Width.get(), 16);
        EXPECT_EQ(cell->Height.get(), 30);
        EXPECT_EQ(cell->BevelOuter.get(), bvLowered);
        EXPECT_EQ(cell->Tag, 0);
        EXPECT_EQ(cell->Caption.get(), "");
    }
    // Every control in GroupBox1 is a cell, and the screen starts hidden.
    EXPECT_EQ(Form1->GroupBox1->ControlCount(), CELL_COUNT);
    EXPECT_FALSE(Form1->GroupBox1->Visible.get());
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        // The names count from 1, so confButtons[0] is CONF1.
        EXPECT_EQ(Form1->confButtons[i]->Name, "CONF" + IntToStr(i + 1));
        EXPECT_FALSE(Form1->confButtons[i]->Enabled.get());
        EXPECT_FALSE(Form1->fieldCheckBoxes[i]->Enabled.get());
    }
    // The date and time boxes are the designer's FlatCheckBox17 and FlatCheckBox18.
    EXPECT_EQ(Form1->fieldCheckBoxes[DATE_FIELD], Form1->FlatCheckBox17);
    EXPECT_EQ(Form1->fieldCheckBoxes[TIME_FIELD], Form1->FlatCheckBox18);
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        EXPECT_EQ(Form1->dataSetButtons[d]->Name, "SpeedButton" + IntToStr(d + 1));
    EXPECT_STREQ(startDirectory, currentDirectory().c_str());
}

// The field boxes stand in two numbered columns: Tab goes down the first, then the second.
TEST_F(ScreenEditor, TabVisitsTheFieldBoxesInTheirNumbersOrder) {
    // Only the flat check boxes are kept, so other controls in GroupBox2 do not disturb the
    // comparison.
    std::vector<TWinControl*> boxes;
    for (TWinControl* c : Form1->GroupBox2->tabOrdered())
        if (dynamic_cast<TFlatCheckBox*>(c)) boxes.push_back(c);
    EXPECT_EQ(boxes,
              std::vector<TWinControl*>(Form1->fieldCheckBoxes, Form1->fieldCheckBoxes + DATA_FIELD_COUNT));
}

// A screen with the cursor on `cursor`, field 3 (enabled) on cells 20..24 and a cell of the
// switched-off field 4 on cell 7.
struct KeyCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* what;
    // Cell clicked before the keys, so the case starts with the cursor there.
    int cursor;
    // The keys, or a screen change followed by keys.
    std::function<void()> act;
    // Cell that must hold the cursor afterwards, from which the expected row and column are also
    // derived.
    int cursorAfter;
    std::vector<std::pair<int, String>> captions; // expected captions of cells
};

class ScreenKeys : public EditorTest {
protected:
    // fieldEnabled is indexed from 0, so index 2 switches on field 3.
    void SetUp() override {
        EditorTest::SetUp();
        showTheScreen();
        config.fieldEnabled[2] = 1;
        layScreen();
    }
    // Each cell is reset so no case sees another's changes; row 15 (cells 600..639) holds "x" so
    // Backspace and overwrite cases have text to change.
    static void layScreen() {
        for (int k = 0; k < CELL_COUNT; ++k) {
            // A tag is the number of the field a cell belongs to, and 0 marks a free cell.
            Form1->cells[k]->Tag = 20 <= k && k <= 24 ? 3 : 0;
            Form1->cells[k]->Caption = k >= 600 ? "x" : "";
            Form1->cells[k]->Color = clBtnFace;
        }
        Form1->cells[7]->Tag = 4; // field 4 is off
    }
    // A click without a move puts the cursor on cell k.
    static void putCursor(int k) {
        press(k);
        release(k);
    }
};

TEST_F(ScreenKeys, TypingAndMovingTheCursor) {
    auto up = [] { key(VK_UP); };
    auto down = [] { key(VK_DOWN); };
    auto left = [] { key(VK_LEFT); };
    auto right = [] { key(VK_RIGHT); };
    auto back = [] { key(VK_BACK); };
    // In the abc case, a lands on 18 and the cursor moves to 19; cell 20 belongs to enabled field
    // 3, so the cursor stays on 19, where b is written and then overwritten by c.
    const KeyCase cases[] = {
        {"A on cell 5 moves on", 5, [] { type('A'); }, 6, {{5, "A"}}},
        {"typing before an enabled block overwrites that cell",
         18,
         [] { typeText("abc"); },
         19,
         {{18, "a"}, {19, "c"}}},
        {"& is stored escaped", 0, [] { type('&'); }, 1, {{0, "&&"}}},
        {"the last cell keeps the cursor", 638, [] { typeText("yz"); }, 639, {{638, "y"}, {639, "z"}}},
        {"a control key changes nothing", 5, [] { type('\x01'); }, 5, {{5, ""}}},
        {"a character outside the set changes nothing", 5, [] { type('\xE9'); }, 5, {{5, ""}}},
        {"umlauts, degree and euro are taken",
         0,
         [] { typeText("\xE4\xC4\xF6\xD6\xFC\xDC\xDF\xB0\x80"); },
         9,
         {{0, "\xE4"}, {6, "\xDF"}, {7, "\xB0"}, {8, "\x80"}}},
        {"backspace on cell 0 does nothing", 0, back, 0, {}},
        {"backspace clears the cell before", 601, back, 600, {{600, ""}, {601, "x"}}},
        {"backspace with a field cell before does nothing", 25, back, 25, {}},
        {"up on row 0 does nothing", 5, up, 5, {}},
        {"down on row 15 does nothing", 605, down, 605, {}},
        {"right on the last cell does nothing", 639, right, 639, {}},
        {"right from column 39 goes to the next row", 39, right, 40, {}},
        {"left from column 0 goes to the row above", 40, left, 39, {}},
        {"right skips a field block", 19, right, 25, {}},
        {"left skips a field block and a switched-off field's cell", 8, left, 6, {}},
        {"down skips a field cell in its column",
         1,
         [] {
             // Cell 41, below cell 1, now belongs to field 3, so Down passes over row 1 and lands
             // on cell 81.
             Form1->cells[41]->Tag = 3;
             key(VK_DOWN);
         },
         81,
         {}},
        {"up with every cell above taken stays", 62, up, 62, {}},
        {"up to the nearest free row",
         105,
         [] {
             // From 105 (row 2, column 25), cell 65 above is now taken, so Up goes on to cell 25
             // on row 0; from 62, cell 22 is in the field block, so the cursor stays.
             Form1->cells[65]->Tag = 3;
             key(VK_UP);
         },
         25,
         {}},
        {"other keys do nothing",
         5,
         [] {
             // Only arrows and Backspace act; Delete and Home are ignored.
             key(VK_DELETE);
             key(VK_HOME);
         },
         5,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layScreen();
        putCursor(c.cursor);
        c.act();
        EXPECT_EQ(cursorCell, c.cursorAfter);
        EXPECT_EQ(cursorRow, c.cursorAfter / 40);
        EXPECT_EQ(cursorColumn, c.cursorAfter % 40);
        // Exactly one cell, the cursor's, is painted white.
        EXPECT_EQ(cellsWithColor(clWhite), std::vector<int>{c.cursorAfter});
        for (const auto& [k, caption] : c.captions) EXPECT_EQ(Form1->cells[k]->Caption.get(), caption) << k;
        // Cells 20..24 always keep tag 3; the cases starting at 1 and 105 tag one more cell in
        // their action, so no key changes a field's cells.
        EXPECT_EQ(cellsWithTag(3).size(), c.cursor == 1 || c.cursor == 105 ? 6u : 5u);
        // The keys are the screen's, never the 1-pixel edit's text.
        EXPECT_EQ(Form1->Edit1->Text.get(), "");
    }
}

TEST_F(ScreenKeys, TypingIntoASwitchedOffFieldsCellFreesIt) {
    // Cell 7 belongs to switched-off field 4, so unlike the arrow keys, typing moves onto it and
    // clears its tag.
    putCursor(6);
    type('q');
    EXPECT_EQ(cursorCell, 7);
    EXPECT_EQ(Form1->cells[7]->Tag, 0);
    EXPECT_EQ(Form1->cells[6]->Color.get(), clBtnFace);
    EXPECT_EQ(Form1->cells[7]->Color.get(), clWhite);
}

TEST_F(ScreenKeys, WithoutACursorCellNoKeyChangesTheScreen) {
    // The cursor cell must decide whether a key acts; a row left over from a drag is not enough.
    cursorRow = 5; // as a drag leaves it while no cell had the cursor
    for (unsigned short vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_BACK}) key(vk);
    type('A');
    EXPECT_EQ(cursorCell, NO_CELL);
    EXPECT_TRUE(cellsWithColor(clWhite).empty());
    // Cells 600..639 are skipped because layScreen writes "x" into them.
    for (int k = 0; k < 600; ++k) ASSERT_EQ(Form1->cells[k]->Caption.get(), "") << k;
}

TEST_F(ScreenKeys, AfterADragTheArrowKeysMoveFromTheCursor) {
    // Cell 45 is row 1, column 5, so Up leads straight to cell 5 once row 0 is free there.
    putCursor(45);
    press(22); // grabs field 3 on row 0 and puts it back
    release(22);
    ASSERT_EQ(cursorCell, 45);
    key(VK_UP);
    EXPECT_EQ(cursorCell, 5);

    press(22); // grabs it again and drops it on row 14
    // Cells are 30 pixels high, so moving by 14*30 pixels drops field 3 fourteen rows lower, on
    // row 14.
    move(22, 0, 14 * 30);
    release(22, 0, 14 * 30);
    ASSERT_EQ(cursorCell, 5);
    // Cell 45 now belongs to switched-off field 4, so Down from 5 passes over it to 85.
    Form1->cells[45]->Tag = 4;
    key(VK_DOWN);
    EXPECT_EQ(cursorCell, 85);
}

TEST_F(ScreenKeys, TheWindowsOwnKeyHandlersAreTheScreens) {
    putCursor(5);
    char c = 'B';
    // The handler takes the key and zeroes it, so nothing else handles it.
    Form1->OnKeyPress(Form1, c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(Form1->cells[5]->Caption.get(), "B");
    unsigned short vk = VK_LEFT;
    // Typing B moved the cursor from 5 to 6, so Left brings it back to 5.
    Form1->OnKeyDown(Form1, vk, 0);
    EXPECT_EQ(vk, 0);
    EXPECT_EQ(cursorCell, 5);
}

// The layout keeps the screen off the window: its cells are a store the user cannot see, and no
// key typed into the window, at the 1-pixel edit or at the window itself, changes a cell or the
// cursor.
TEST_F(ScreenKeys, KeysLeaveAHiddenScreenAlone) {
    // Snapshot of the cell state the keys could change, compared whole before and after.
    struct Cell {
        String caption;
        int tag;
        TColor color;
        bool operator==(const Cell&) const = default;
    };
    auto screen = [] {
        std::vector<Cell> cells;
        for (TPanel* cell : Form1->cells) cells.push_back({cell->Caption, cell->Tag, cell->Color});
        return cells;
    };
    // Both lambdas send the keys to the window's own entry points instead of the edit.
    auto atTheWindow = [](char c) { Form1->userKeyPress(c); };
    auto keyAtTheWindow = [](unsigned short vk) { Form1->userKeyDown(vk, 0); };
    const struct {
        const char* what;
        std::function<void()> keys;
    } cases[] = {
        {"letters at the edit", [] { typeText("QQQWWW"); }},
        {"letters at the window",
         [&] {
             for (char c : String("ZZZ")) atTheWindow(c);
         }},
        {"arrow keys and Backspace at the edit",
         [] {
             for (unsigned short vk : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP, VK_BACK}) key(vk);
         }},
        {"arrow keys and Backspace at the window",
         [&] {
             for (unsigned short vk : {VK_BACK, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) keyAtTheWindow(vk);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layScreen();
        // The cursor is placed while the screen is shown; 602 is row 15, column 2.
        putCursor(602);
        Form1->GroupBox1->Visible = false;
        const std::vector<Cell> before = screen();
        c.keys();
        EXPECT_TRUE(screen() == before);
        EXPECT_EQ(cursorCell, 602);
        EXPECT_EQ(cursorRow, 15);
        EXPECT_EQ(cursorColumn, 2);
        EXPECT_EQ(Form1->Edit1->Text.get(), "");
        // Shows the screen again so the next case can click a cell.
        showTheScreen();
    }
}

TEST_F(ScreenEditor, CellHintsNameTheFieldOfPlacedCells) {
    // The hint texts are set here, so the expected hints do not depend on loaded message text.
    mainMessages[TXT_FIELD_HINT] = "Feld ";
    mainMessages[TXT_DATE_HINT] = "Datum";
    mainMessages[TXT_TIME_HINT] = "Uhrzeit";
    struct {
        int tag;
        TColor color;
        const char* hintBefore;
        const char* hintAfter;
    } cases[] = {
        {0, clBtnFace, "old", ""},     {0, clWhite, "old", ""},     {1, clInfoBk, "", "Feld 1"},
        {16, clInfoBk, "", "Feld 16"}, {17, clInfoBk, "", "Datum"}, {18, clInfoBk, "", "Uhrzeit"},
        {5, clRed, "kept", "kept"},    {5, clLime, "kept", "kept"},
    };
    // Case k is laid onto cell k, so cells 0..7 are used.
    for (int k = 0; k < int(std::size(cases)); ++k) {
        Form1->cells[k]->Tag = cases[k].tag;
        Form1->cells[k]->Color = cases[k].color;
        Form1->cells[k]->Hint = cases[k].hintBefore;
    }
    Form1->refreshCellHints();
    for (int k = 0; k < int(std::size(cases)); ++k)
        EXPECT_EQ(Form1->cells[k]->Hint.get(), cases[k].hintAfter) << k;
}

} // namespace
