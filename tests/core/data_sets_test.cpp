// The four data sets: switching between them and showing one from the store.
#include "tests/support/editor_fixture.h"

namespace {

using testsupport::EditorTest;

// Every data-set button is enabled before each test, so that switchTo always clicks an enabled
// button, as a user would.
class DataSets : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (TSpeedButton* b : Form1->dataSetButtons) b->Enabled = true;
    }
    static void switchTo(int d) { Form1->dataSetButtons[d]->userClick(); }
};

// Data set 0 is already shown, so clicking its button neither saves the unsaved fieldLength into
// the store nor reloads it. The cursor also stays on cell 3 with its white highlight.
TEST_F(DataSets, TheShownDataSetsButtonChangesNothing) {
    storeField(0, 0, 0, 5, true, 10, "eins");
    showStoredDataSet0();
    press(3);
    release(3);
    config.fieldLength[0] = 7; // edited, not yet saved into the store
    switchTo(0);
    EXPECT_EQ(config.storeLength[0][0], 5);
    EXPECT_EQ(config.fieldLength[0], 7);
    EXPECT_EQ(cursorCell, 3);
    EXPECT_EQ(Form1->cells[3]->Color.get(), clWhite);
}

TEST_F(DataSets, ASwitchKeepsEachDataSetsFieldsAndRestoresThem) {
    storeField(0, 0, 0, 5, true, 10, "eins");
    storeField(0, 1, 1, 3, false, -1, "zwei");
    storeField(1, 0, 0, 8, true, 200, "Konto");
    storeField(1, 2, 2, 6, true, 300, "Datum A");
    showStoredDataSet0();
    switchTo(1);
    EXPECT_EQ(Form1->SpeedButton1->Tag, 1);
    EXPECT_EQ(config.fieldLength[0], 8);
    EXPECT_EQ(config.fieldDescription[0], "Konto");
    EXPECT_EQ(Form1->FlatCheckBox1->Caption.get(), "Konto");
    // A cell's tag is its field index plus one: field 0 is tag 1 and field 2 is tag 3.
    EXPECT_EQ(cellsWithTag(1), range(200, 207));
    EXPECT_EQ(cellsWithTag(3), range(300, 305));
    // Worked number: 8 cells of field 0 plus 6 of field 2 gives the 14 marked cells.
    EXPECT_EQ(cellsWithColor(clInfoBk).size(), 14u);
    // Field 2 is not defined in data set 1.
    EXPECT_FALSE(Form1->CONF2->Enabled.get());
    EXPECT_FALSE(Form1->FlatCheckBox2->Enabled.get());
    EXPECT_FALSE(Form1->FlatCheckBox2->Checked.get());
    EXPECT_EQ(Form1->FlatCheckBox2->Caption.get(), "");
    EXPECT_TRUE(Form1->CONF3->Enabled.get());
    EXPECT_TRUE(Form1->FlatCheckBox3->Checked.get());
    EXPECT_EQ(cursorCell, 0);

    // Edits made in data set 1 are saved when it is left.
    press(200);
    // A drag of 30 px down moves one row of 40 cells, so field 0 goes from cell 200 to cell 240.
    move(200, 0, 30);
    release(200, 0, 30);
    switchTo(0);
    // Stored start cells are one-based: cell 240 is stored as 241.
    EXPECT_EQ(config.storeStartCell[0][1], 241);
    EXPECT_EQ(config.cellMap[240][1], 1);
    EXPECT_EQ(config.fieldLength[0], 5);
    EXPECT_EQ(config.fieldVarType[1], 1);
    EXPECT_EQ(config.fieldDescription[1], "zwei");
    EXPECT_TRUE(Form1->CONF2->Enabled.get());
    EXPECT_FALSE(Form1->FlatCheckBox2->Checked.get());
    EXPECT_EQ(cellsWithTag(1), range(10, 14));
    EXPECT_TRUE(cellsWithTag(3).empty());
    switchTo(1);
    EXPECT_EQ(cellsWithTag(1), range(240, 247));
}

TEST_F(DataSets, DateAndTimeCoverTheSameCellsInEveryDataSet) {
    config.fieldLength[DATE_FIELD] = 8;
    config.fieldLength[TIME_FIELD] = 8;
    switchTo(1);
    // Stale date and time cells in the other data sets are cleared first.
    config.cellMap[500][0] = 17;
    config.cellMap[501][2] = 18;
    config.cellMap[502][3] = 5;            // a data field stays
    Form1->FlatCheckBox17->Checked = true; // placed automatically on cells 0..7
    press(0);
    // Worked number: dx 320 is 20 columns of 16 px, and dy 60 is 2 rows of 30 px. With 40 cells
    // per row, cell 0 moves to 2*40+20 = 100.
    move(0, 16 * 20, 30 * 2); // to cell 100
    release(0, 16 * 20, 30 * 2);
    ASSERT_EQ(cellsWithTag(17), range(100, 107));
    // Leaving data set 1 writes the date cells 100..107 into the map of every other data set and
    // clears the stale date and time tags there.
    switchTo(2);
    for (int d : {0, 2, 3}) {
        SCOPED_TRACE(d);
        for (int k = 100; k <= 107; ++k) EXPECT_EQ(config.cellMap[k][d], 17) << k;
        EXPECT_EQ(config.cellMap[500][d], 0);
        EXPECT_EQ(config.cellMap[501][d], 0);
    }
    EXPECT_EQ(config.cellMap[502][3], 5);
    EXPECT_EQ(cellsWithTag(17), range(100, 107));
    // Cell 100 is stored one-based as 101, in data set 0's store only.
    EXPECT_EQ(config.storeStartCell[DATE_FIELD][0], 101);
    EXPECT_EQ(config.storeEnabled[DATE_FIELD][0], 1);
    EXPECT_EQ(config.storeStartCell[DATE_FIELD][1], 0); // only data set 0 holds date and time
}

TEST_F(DataSets, TheTimeFieldMovedInDataSet2ShowsAtItsNewPlaceInDataSet0) {
    config.fieldLength[TIME_FIELD] = 8;
    switchTo(2);
    Form1->FlatCheckBox18->Checked = true;
    ASSERT_EQ(cellsWithTag(18), range(0, 7));
    press(0);
    // Worked number: dx 480 is 30 columns and dy 300 is 10 rows, so the field lands at 10*40+30 =
    // 430. That is row 11 and column 31 counted one-based.
    move(0, 16 * 30, 30 * 10);
    release(0, 16 * 30, 30 * 10);
    switchTo(0);
    EXPECT_EQ(cellsWithTag(18), range(430, 437));
    EXPECT_EQ(config.fieldStartCell[TIME_FIELD], 431);
    EXPECT_EQ(config.fieldRow[TIME_FIELD], 11);
    EXPECT_EQ(config.fieldColumn[TIME_FIELD], 31);
    EXPECT_TRUE(Form1->FlatCheckBox18->Checked.get());
}

// The text typed at cell 40 fills one character per cell, 40..46, and it still shows after a
// switch to another data set.
TEST_F(DataSets, TheScreenTextIsOneForAllDataSets) {
    showTheScreen();
    press(40);
    release(40);
    typeText("Kasse 1");
    switchTo(3);
    String shown;
    for (int k = 40; k < 47; ++k) shown += Form1->cells[k]->Caption.get();
    EXPECT_EQ(shown, "Kasse 1");
}

TEST_F(DataSets, LoadDataSetViewShowsTheStoreOfTheCurrentDataSet) {
    // Field 4 takes cells 50..55 (tag 5). Field 6 is off yet still marks its 4 cells from 90,
    // which makes up the 6+4+8 count below.
    storeField(2, 4, 0, 6, true, 50, "f\xFCnf");
    storeField(2, 6, 0, 4, false, 90);
    config.storePlaced[DATE_FIELD][0] = 1;
    config.storeEnabled[DATE_FIELD][0] = 1;
    config.storeLength[DATE_FIELD][0] = 8;
    config.storeStartCell[DATE_FIELD][0] = 601;
    config.storeRow[DATE_FIELD][0] = 16;
    config.storeColumn[DATE_FIELD][0] = 1;
    // The date field is read from data set 0's store whatever the current data set is, so this 99
    // must not appear.
    config.storeLength[DATE_FIELD][2] = 99; // never read
    for (int k = 600; k < 608; ++k) config.cellMap[k][2] = 17;
    // The working view's own members that the load leaves alone.
    config.fieldVarType[4] = 1;
    config.fieldPlaced[4] = 1;
    config.fieldConversion[4] = 2;
    config.fieldOffset[4] = 33;
    config.autoDstOff = 1;
    // The address and port are only shown in labels; port 4712 is also split into the two-digit
    // pairs 47 and 12.
    config.deviceIp[0] = 192, config.deviceIp[1] = 168, config.deviceIp[2] = 1, config.deviceIp[3] = 9;
    config.devicePort = 4712;
    Form1->SpeedButton1->Tag = 2; // as a switch to data set 3 leaves it
    cursorCell = 123;
    dragging = 1;

    // The load starts from the data set named by SpeedButton1->Tag, puts the cursor back on cell 0
    // and clears dragging.
    Form1->loadDataSetView();

    EXPECT_EQ(config.fieldLength[4], 6);
    EXPECT_EQ(config.fieldStartCell[4], 51);
    EXPECT_EQ(config.fieldVarType[4], 1);
    EXPECT_EQ(config.fieldPlaced[4], 1);
    EXPECT_EQ(config.fieldConversion[4], 2);
    EXPECT_EQ(config.fieldOffset[4], 33);
    EXPECT_EQ(config.fieldLength[DATE_FIELD], 8);
    EXPECT_EQ(config.fieldStartCell[DATE_FIELD], 601);
    EXPECT_EQ(cellsWithTag(5), range(50, 55));
    EXPECT_EQ(cellsWithTag(17), range(600, 607));
    EXPECT_EQ(cellsWithColor(clInfoBk).size(), 6u + 4u + 8u);
    EXPECT_TRUE(Form1->FlatCheckBox5->Checked.get());
    EXPECT_FALSE(Form1->FlatCheckBox7->Checked.get());
    EXPECT_TRUE(Form1->FlatCheckBox17->Checked.get());
    EXPECT_EQ(Form1->FlatCheckBox5->Caption.get(), "f\xFCnf");
    EXPECT_FALSE(Form1->FlatCheckBox19->Checked.get());
    EXPECT_EQ(config.autoDstOff, 1);
    EXPECT_EQ(Form1->Label32->Caption.get(), "192.168.1.9");
    EXPECT_EQ(Form1->Label34->Caption.get(), "4712");
    EXPECT_EQ(devicePortDigits[0], 47);
    EXPECT_EQ(devicePortDigits[1], 12);
    EXPECT_EQ(cursorCell, 0);
    EXPECT_EQ(cursorRow, 0);
    EXPECT_EQ(cursorColumn, 0);
    EXPECT_EQ(dragging, 0);
    EXPECT_EQ(Form1->cells[0]->Color.get(), clBtnFace); // the cursor is not coloured
    EXPECT_EQ(Form1->Label23->Caption.get(), "9600");
    EXPECT_EQ(Form1->Label28->Caption.get(), "3");
}

// Showing a data set never places a field anew, whatever its box showed before: a field on in
// the store whose cells the map holds in full lies there; one without them keeps its position,
// unplaced, until the user switches it on.
TEST_F(DataSets, ShowingAFieldPlacesItOnlyOnTheCellsTheMapHolds) {
    // These four cases cover each mix of map cells present or absent and the box being on or off
    // beforehand.
    for (bool laid : {true, false})
        for (bool checkedBefore : {false, true}) {
            SCOPED_TRACE(std::string(laid ? "cells laid" : "no cells") + ", box before " +
                         (checkedBefore ? "on" : "off"));
            // The model is reset between cases, so no case sees cells laid by the one before.
            config = zrf{};
            storeField(0, 0, 0, 4, true);
            config.storeRow[0][0] = 3;
            config.storeColumn[0][0] = 5;
            config.cellMap[0][0] = 9; // another field's cell
            if (laid)
                for (int k = 84; k < 88; ++k) config.cellMap[k][0] = 1;
            // All cell tags are cleared, so any tag seen afterwards comes only from the map.
            for (int k = 0; k < CELL_COUNT; ++k) setCellField(Form1->cells[k], 0);
            Form1->FlatCheckBox1->Checked = checkedBefore;
            showStoredDataSet0();
            EXPECT_TRUE(Form1->FlatCheckBox1->Checked.get());
            EXPECT_EQ(config.fieldPlaced[0], laid ? 1 : 0);
            EXPECT_EQ(cellsWithTag(1), laid ? range(84, 87) : std::vector<int>{});
            EXPECT_EQ(cellsWithTag(9), range(0, 0));
            EXPECT_EQ(config.fieldRow[0], 3);
            EXPECT_EQ(config.fieldColumn[0], 5);
        }
    // The user switching it off and on lays it into the first free run.
    Form1->FlatCheckBox1->userClick();
    Form1->FlatCheckBox1->userClick();
    EXPECT_EQ(config.fieldPlaced[0], 1);
    EXPECT_EQ(cellsWithTag(1), range(1, 4));
    EXPECT_EQ(cellsWithColor(clRed), range(1, 4));
}

// autoDstOff 1 leaves the box unchecked, and each toggle of the box writes the opposite value back
// into the model.
TEST_F(DataSets, TheSummerTimeBoxFollowsTheModel) {
    for (int off : {1, 0, 1}) {
        config.autoDstOff = off;
        Form1->loadDataSetView();
        EXPECT_EQ(Form1->FlatCheckBox19->Checked.get(), off == 0);
        Form1->FlatCheckBox19->Checked = !Form1->FlatCheckBox19->Checked;
        EXPECT_EQ(config.autoDstOff, off == 0 ? 1 : 0);
    }
}

} // namespace
