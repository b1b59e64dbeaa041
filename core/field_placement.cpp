// Fields on the text screen: switching them on and off with their check boxes (with automatic
// placement), the field dialog behind each CONF button, and moving a block with the mouse.
#include "core/main.h"

#include "dialogs/felder.h"

#include <algorithm>

namespace {

// Finds which control of a shared-handler array raised the event by comparing pointers; -1 means
// the sender is not in the array, and every caller returns early on that.
template <class T, std::size_t N> int indexOf(T* const (&controls)[N], TObject* sender) {
    for (std::size_t i = 0; i < N; ++i)
        if (controls[i] == sender) return int(i);
    return -1;
}

// Rounds towards minus infinity: a pointer left of or above the pressed cell is in the
// column or row before it, also within the first 16 or 30 pixels.
int floorDiv(int a, int b) {
    // Worked through, floorDiv(-5, 16): -5 / 16 is 0, the remainder -5 is non-zero and the signs
    // differ, so the result is -1, one column to the left.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Pixel size of one screen cell; mouse offsets are divided by these to get whole cells.
constexpr int cellWidth = 16, cellHeight = 30;

// Stores a 0-based cell index as a 1-based start cell, row and column, so 0 stays free to mean "no
// position", as the date and time fields get when switched off.
void setPosition(int i, int firstCell) {
    config.fieldStartCell[i] = firstCell + 1;
    config.fieldRow[i] = firstCell / SCREEN_COLUMNS + 1;
    config.fieldColumn[i] = firstCell % SCREEN_COLUMNS + 1;
}

} // namespace

// In a cell's field tag, field i is n = i + 1 and 0 is free. Switching on places the field if it
// still awaits placement; switching off frees its cells.
void TForm1::FlatCheckBox1Click(TObject* sender) {
    const int i = indexOf(fieldCheckBoxes, sender);
    if (i < 0) return;
    const int n = i + 1;
    config.fieldEnabled[i] = fieldCheckBoxes[i]->Checked ? 1 : 0;
    // White marks only the cell last clicked as the cursor, so this clears that highlight.
    for (TPanel* cell : cells)
        if (cell->Color == clWhite) cell->Color = clBtnFace;

    if (config.fieldEnabled[i] == 1) {
        // An existing block is adopted before free cells are searched, so a field already on
        // screen is not placed a second time.
        if (awaitsPlacement(i) && !takeBlockOnScreen(i)) placeInFreeCells(i);
    } else {
        config.fieldPlaced[i] = 0;
        for (TPanel* cell : cells)
            if (cellField(cell) == n) {
                setCellField(cell, 0);
                cell->Color = clBtnFace;
            }
        // Date and time have no position of their own once off; data fields keep theirs.
        if (i == DATE_FIELD || i == TIME_FIELD) {
            config.fieldStartCell[i] = 0;
            config.fieldColumn[i] = 0;
            config.fieldRow[i] = 0;
        }
    }
    refreshCellHints();
}

bool TForm1::awaitsPlacement(int i) const {
    // Only text fields (and date and time, type 0) are placed automatically.
    return config.fieldEnabled[i] == 1 && config.fieldPlaced[i] == 0 &&
           (config.fieldVarType[i] == 0 || config.fieldVarType[i] == 1);
}

bool TForm1::takeBlockOnScreen(int i) {
    const int n = i + 1;
    int count = 0, first = -1;
    for (int k = 0; k < CELL_COUNT; ++k)
        if (cellField(cells[k]) == n) {
            if (first < 0) first = k;
            ++count;
        }
    // Only the count of tagged cells is compared with the field's length. A field of length 0 with
    // no tagged cells is accepted without a position being set.
    if (count != config.fieldLength[i]) return false;
    config.fieldPlaced[i] = 1;
    for (TPanel* cell : cells)
        if (cellField(cell) == n) cell->Color = clInfoBk;
    if (first >= 0) setPosition(i, first);
    return true;
}

// First fit in reading order: cells are one linear run, so a block may wrap from the end of one
// row into the next. Example: length 3, cells 0–1 taken and 2–4 free gives a start of 2, and red
// shows the new block.
void TForm1::placeInFreeCells(int i) {
    const int n = i + 1;
    const int length = config.fieldLength[i];
    if (length < 1) return;
    for (int k = 0; k < CELL_COUNT - length; ++k) {
        if (cellField(cells[k]) != 0) continue;
        bool free = true;
        for (int j = k; j < k + length && free; ++j) free = cellField(cells[j]) <= 0;
        if (!free) continue;
        for (int j = k; j < k + length; ++j) {
            setCellField(cells[j], n);
            cells[j]->Color = clRed;
        }
        setPosition(i, k);
        config.fieldPlaced[i] = 1;
        return;
    }
}

// Detaches OnClick while setting Checked, so the placement logic in FlatCheckBox1Click does not
// run, then puts the handler back.
void TForm1::showFieldBox(int i, bool checked) {
    TFlatCheckBox* box = fieldCheckBoxes[i];
    const TNotifyEvent click = box->OnClick;
    box->OnClick = nullptr;
    box->Checked = checked;
    box->OnClick = click;
}

void TForm1::FlatCheckBox19Click(TObject*) {
    // The box is ticked when automatic daylight saving is on, so the model's off flag is stored
    // inverted.
    config.autoDstOff = FlatCheckBox19->Checked ? 0 : 1;
}

void TForm1::CONF1Click(TObject* sender) {
    const int i = indexOf(confButtons, sender);
    if (i < 0) return;
    Form2->Label2->Caption = IntToStr(config.fieldColumn[i]);
    Form2->Label4->Caption = IntToStr(config.fieldRow[i]);
    Form2->FlatComboBox1->ItemIndex = config.fieldConversion[i];
    Form2->FlatComboBox2->ItemIndex = config.fieldVarType[i];
    Form2->FlatEdit2->Text = IntToStr(config.fieldOffset[i]);
    // A negative type leaves the edit's enabled state as the last opening left it.
    if (config.fieldVarType[i] > 1)
        Form2->FlatEdit1->Enabled = false;
    else if (config.fieldVarType[i] >= 0)
        Form2->FlatEdit1->Enabled = true;
    Form2->FlatEdit3->Text = config.fieldDescription[i];

    Form2->setFieldNumber(i + 1);
    Form2->ShowModal();

    // A positive field number after the dialog ticks the box and runs the click handler's
    // placement for this field.
    if (Form2->fieldNumber() > 0) {
        fieldCheckBoxes[i]->Checked = true;
        FlatCheckBox1Click(fieldCheckBoxes[i]);
    }
    // The keys go to the screen only where it is shown; else the focus stays where it was.
    if (screenShown()) ActiveControl = Edit1;
    storeCellTags(currentDataSet());
}

void TForm1::P1MouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
    const int k = indexOf(cells, sender);
    if (k < 0) return;
    if (ActiveControl != Edit1) ActiveControl = Edit1;
    const int before = cursorCell;
    if (before >= 0 && before < CELL_COUNT && cellField(cells[before]) == 0) cells[before]->Color = clBtnFace;
    cursorCell = k;
    cursorRow = k / SCREEN_COLUMNS;
    cursorColumn = k % SCREEN_COLUMNS;

    const int n = cellField(cells[k]);
    // A left press on a cell of an enabled field lifts the whole block. Its cells turn lime with
    // tag 0, so they count as free while the block is moved.
    if (button == mbLeft && n >= 1 && n <= FIELD_COUNT && config.fieldEnabled[n - 1] == 1) {
        dragging = 1;
        dragField = n;
        dragLength = config.fieldLength[n - 1];
        int s = k;
        while (s > 0 && cellField(cells[s - 1]) == n) --s;
        dragGrabOffset = k - s;
        for (TPanel* cell : cells)
            if (cellField(cell) == n) {
                setCellField(cell, 0);
                cell->Color = clLime;
            }
        // The cursor stays where it was; row and column keep the grabbed cell for the moves.
        cursorCell = before;
    } else {
        cells[k]->Color = clWhite;
    }
}

void TForm1::P1MouseMove(TObject*, TShiftState, int x, int y) {
    // x and y are relative to the pressed cell. Example: x = 40 is 2 columns to the right, y = -10
    // is one row up.
    dragColumn = cursorColumn + floorDiv(x, cellWidth);
    if (dragColumn > SCREEN_COLUMNS - 1) {
        dragColumn = SCREEN_COLUMNS - 1;
        dragGrabOffset = dragLength - 1; // flush against the right edge from now on
    }
    if (dragColumn < 0) {
        dragColumn = 0;
        dragGrabOffset = 0;
    }
    dragRow = std::clamp(cursorRow + floorDiv(y, cellHeight), 0, SCREEN_ROWS - 1);

    const int target = dragRow * SCREEN_COLUMNS + dragColumn;
    const int s = target - dragGrabOffset;
    // The block must lie wholly inside the screen on untagged cells; its own lime cells qualify,
    // since their tags are 0.
    bool valid = s >= 0 && s + dragLength - 1 <= CELL_COUNT - 1;
    for (int k = s; valid && k < s + dragLength; ++k) valid = cellField(cells[k]) <= 0;

    if (dragColumn == dragLastColumn && dragRow == dragLastRow) return;
    // An invalid spot leaves the lime block and the stored position at the last place that fit.
    if (dragging == 1 && valid) {
        for (TPanel* cell : cells)
            if (cell->Color == clLime) cell->Color = clBtnFace;
        for (int k = s; k < s + dragLength; ++k) cells[k]->Color = clLime;
        if (dragField >= 1 && dragField <= FIELD_COUNT) setPosition(dragField - 1, s);
    }
    dragLastColumn = dragColumn;
    dragLastRow = dragRow;
}

void TForm1::P1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (dragging == 1) {
        dragging = 0;
        // Lime cells become the field's cells. A press with no move drops the block back where it
        // was lifted.
        for (TPanel* cell : cells)
            if (cell->Color == clLime) {
                setCellField(cell, dragField);
                cell->Caption = "";
                cell->Color = clInfoBk;
            }
    }
    storeCellTags(currentDataSet());
    refreshCellHints();
}

void TForm1::Button1Click(TObject*) {}
