/*
 * Sets up and drives the editor tests against the program's real windows. SetUp makes a fresh
 * working folder, puts the main unit's globals back to their start values, clears the dialog
 * recorder and only then creates the windows, so every test starts from the same state. The other
 * helpers either write the configuration store and device image directly or send mouse and key
 * events to the cells and the edit box as the user would.
 */
#include "tests/support/editor_fixture.h"

#include <cstring>

namespace testsupport {

void EditorTest::SetUp() {
    // The folder must exist before createProgramWindows, so that window creation reads nothing
    // left from elsewhere.
    workingFolder_.emplace("vkm-editor-");

    // The globals as the process starts (a test binary may run several tests in one process).
    config = zrf{};
    cursorCell = NO_CELL;
    cursorColumn = cursorRow = 0;
    dragging = 0;
    dragColumn = dragRow = dragLastColumn = dragLastRow = dragField = dragGrabOffset = dragLength = 0;
    configName = "default.bin";
    std::memset(deviceImage, 0, sizeof deviceImage);
    std::memset(devicePortDigits, 0, sizeof devicePortDigits);
    for (auto& m : mainMessages) m.clear();
    editedField = 0;
    maxFieldLength = 0;

    // Dialogs recorded by an earlier test in the same process would otherwise still be visible to
    // this one.
    platform::testing::DialogRecorder::instance().clear();
    createProgramWindows();
}

void EditorTest::TearDown() {
    // The windows are destroyed while the working folder still exists; the folder is removed after
    // them.
    Application->destroyForms();
    workingFolder_.reset();
}

void EditorTest::setMaxLength(int i, int maxLength, int d) {
    // The value is cast to a byte, so any length above 255 wraps.
    deviceImage[fieldEntryOffset(d, i) + ENTRY_LENGTH] = std::uint8_t(maxLength);
}

// Writes one field of data set d into the store arrays; these are indexed [field][data set].
void EditorTest::storeField(int d, int i, int varType, int length, bool enabled, int at,
                            const String& description) {
    config.storeVarType[i][d] = varType;
    config.storeLength[i][d] = length;
    config.storeEnabled[i][d] = enabled ? 1 : 0;
    config.storeConversion[i][d] = 0;
    config.storeDescription[i][d] = description;
    // Positions are counted from 1: for at = SCREEN_COLUMNS + 2 this gives start cell
    // SCREEN_COLUMNS + 3, row 2 and column 3. The cell map records field numbers counted from 1 on
    // each of the `length` cells starting at `at`.
    if (at >= 0) {
        config.storePlaced[i][d] = 1;
        config.storeStartCell[i][d] = at + 1;
        config.storeRow[i][d] = at / SCREEN_COLUMNS + 1;
        config.storeColumn[i][d] = at % SCREEN_COLUMNS + 1;
        for (int k = at; k < at + length; ++k) config.cellMap[k][d] = i + 1;
    }
}

void EditorTest::showStoredDataSet0() {
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldPlaced[i] = config.storePlaced[i][0];
        config.fieldOffset[i] = config.storeOffset[i][0];
        config.fieldConversion[i] = config.storeConversion[i][0];
        config.fieldVarType[i] = config.storeVarType[i][0];
        // A negative variable type marks an undefined field, and both of its controls are
        // disabled.
        bool defined = config.fieldVarType[i] >= 0;
        Form1->confButtons[i]->Enabled = defined;
        Form1->fieldCheckBoxes[i]->Enabled = defined;
    }
    Form1->loadDataSetView();
}

void EditorTest::showTheScreen() {
    Form1->GroupBox1->Visible = true;
}

void EditorTest::press(int cell, int x, int y, TMouseButton button) {
    // A left press carries ssLeft; any other button is sent with ssRight.
    Form1->cells[cell]->userMouseDown(button, button == mbLeft ? ssLeft : ssRight, x, y);
}
void EditorTest::move(int cell, int x, int y) {
    Form1->cells[cell]->userMouseMove(ssLeft, x, y);
}
void EditorTest::release(int cell, int x, int y, TMouseButton button) {
    Form1->cells[cell]->userMouseUp(button, 0, x, y);
}
// All three events go to the same cell. The press is at (5, 5), and x and y are relative to that
// cell even when they reach past it.
void EditorTest::drag(int cell, int x, int y) {
    press(cell);
    move(cell, x, y);
    release(cell, x, y);
}
void EditorTest::type(char c) {
    Form1->Edit1->userKeyPress(c);
}
void EditorTest::typeText(const String& text) {
    // Sends one key press per character, with no key-down events.
    for (char c : text) type(c);
}
void EditorTest::key(unsigned short vk) {
    Form1->Edit1->userKeyDown(vk, 0);
}

// Returns cell indices in ascending order, or an empty vector when no cell matches.
std::vector<int> EditorTest::cellsWithTag(int tag) {
    std::vector<int> out;
    for (int k = 0; k < CELL_COUNT; ++k)
        if (Form1->cells[k]->Tag == tag) out.push_back(k);
    return out;
}
std::vector<int> EditorTest::cellsWithColor(TColor color) {
    std::vector<int> out;
    for (int k = 0; k < CELL_COUNT; ++k)
        if (Form1->cells[k]->Color == color) out.push_back(k);
    return out;
}
// Both ends are included, and the result is empty when last < first.
std::vector<int> EditorTest::range(int first, int last) {
    std::vector<int> out;
    for (int k = first; k <= last; ++k) out.push_back(k);
    return out;
}

} // namespace testsupport
