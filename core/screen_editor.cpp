// The text screen: its 640 cells, the keyboard editing of the screen text and the cell hints.
#include "core/main.h"

#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool isCell(int k) {
    return k >= 0 && k < CELL_COUNT;
}

// Field n of a cell's Tag is switched on (the cursor does not type into it).
bool fieldIsEnabled(int n) {
    return n >= 1 && n <= FIELD_COUNT && config.fieldEnabled[n - 1] == 1;
}

bool acceptedCharacter(unsigned char c) {
    if (c >= 32 && c <= 127) return true;
    // ä Ä ö Ö ü Ü ß ° €: the letters and signs the device's font has beyond ASCII.
    static constexpr unsigned char extra[] = {0xE4, 0xC4, 0xF6, 0xD6, 0xFC, 0xDC, 0xDF, 0xB0, 0x80};
    return std::find(std::begin(extra), std::end(extra), c) != std::end(extra);
}

} // namespace

void TForm1::FormCreate(TObject*) {
    for (int k = 0; k < CELL_COUNT; ++k) {
        auto* cell = new TPanel(this);
        cell->Parent = GroupBox1;
        cell->BevelOuter = bvLowered;
        cell->Height = 30;
        cell->Width = 16;
        cell->Caption = "";
        cell->OnMouseDown = handler(this, &TForm1::P1MouseDown);
        cell->OnMouseMove = handler(this, &TForm1::P1MouseMove);
        cell->OnMouseUp = handler(this, &TForm1::P1MouseUp);
        cells[k] = cell;
    }
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            TPanel* cell = cells[row * SCREEN_COLUMNS + column];
            cell->Left = 8 + 16 * column;
            cell->Top = 16 + 30 * row;
        }

    for (int i = 0; i < DATA_FIELD_COUNT; ++i)
        confButtons[i] = dynamic_cast<TSpeedButton*>(FindComponent("CONF" + IntToStr(i + 1)));
    for (int i = 0; i < FIELD_COUNT; ++i)
        fieldCheckBoxes[i] = dynamic_cast<TFlatCheckBox*>(FindComponent("FlatCheckBox" + IntToStr(i + 1)));
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        dataSetButtons[d] = dynamic_cast<TSpeedButton*>(FindComponent("SpeedButton" + IntToStr(d + 1)));

    // The file dialogs start in the folder the program was started in.
    String here = currentDirectory();
    std::size_t length = std::min(here.size(), sizeof startDirectory - 1);
    std::memcpy(startDirectory, here.data(), length);
    startDirectory[length] = '\0';

    for (int i = 0; i < DATA_FIELD_COUNT; ++i) confButtons[i]->Enabled = false;
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) fieldCheckBoxes[i]->Enabled = false;
}

bool TForm1::screenShown() const {
    return GroupBox1->Visible;
}

void TForm1::FormKeyPress(TObject*, char& key) {
    const auto typed = static_cast<unsigned char>(key);
    key = 0;
    int c = cursorCell;
    if (!screenShown() || !isCell(c) || !acceptedCharacter(typed)) return;

    cells[c]->Caption = typed == '&' ? String("&&") : String(1, char(typed));
    if (c >= CELL_COUNT - 1) return; // the last cell keeps the cursor

    cells[c]->Color = clBtnFace;
    ++c;
    if (cellField(cells[c]) > 0 && fieldIsEnabled(cellField(cells[c])))
        --c; // the cursor does not enter a field's block
    else
        setCellField(cells[c], 0); // a cell left over from a switched-off field becomes text
    cursorCell = c;
    cursorRow = c / SCREEN_COLUMNS;
    cursorColumn = c % SCREEN_COLUMNS;
    cells[c]->Color = clWhite;
}

void TForm1::FormKeyDown(TObject*, unsigned short& key, TShiftState) {
    const unsigned short pressed = key;
    key = 0;
    int c = cursorCell;
    if (!screenShown() || !isCell(c)) return;
    // After a drag the row and column still name the grabbed cell; the keys move from the cursor.
    cursorRow = c / SCREEN_COLUMNS;
    cursorColumn = c % SCREEN_COLUMNS;

    auto moveTo = [&](int target) {
        cells[c]->Color = clBtnFace;
        cursorCell = target;
        cursorRow = target / SCREEN_COLUMNS;
        cursorColumn = target % SCREEN_COLUMNS;
        cells[target]->Color = clWhite;
    };
    // The nearest free cell in steps of `stride`, at most `limit` steps away; c itself when none.
    auto nearestFree = [&](int stride, int limit) {
        for (int v = 1; v <= limit; ++v) {
            int k = c + stride * v;
            if (!isCell(k)) break;
            if (cellField(cells[k]) == 0) return k;
        }
        return c;
    };

    switch (pressed) {
    case VK_UP:
        if (cursorRow >= 1) moveTo(nearestFree(-SCREEN_COLUMNS, cursorRow));
        break;
    case VK_DOWN:
        if (cursorRow < SCREEN_ROWS - 1) moveTo(nearestFree(SCREEN_COLUMNS, SCREEN_ROWS - 1 - cursorRow));
        break;
    case VK_LEFT:
        if (c >= 1) moveTo(nearestFree(-1, c));
        break;
    case VK_RIGHT:
        if (c < CELL_COUNT - 1) moveTo(nearestFree(1, CELL_COUNT - 1 - c));
        break;
    case VK_BACK:
        if (c > 0 && cellField(cells[c - 1]) == 0) {
            moveTo(c - 1);
            cells[c - 1]->Caption = "";
        }
        break;
    default:
        break;
    }
}

void TForm1::refreshCellHints() {
    // Every field box that a data set switches runs this over all cells: each text is made once
    // per call, not once per cell.
    static const String none;
    std::array<String, DATA_FIELD_COUNT> fieldHints;
    for (TPanel* cell : cells) {
        const int n = cellField(cell);
        if (n == 0) {
            cell->Hint = none;
        } else if (cell->Color == clInfoBk) {
            if (n >= 1 && n <= DATA_FIELD_COUNT) {
                String& hint = fieldHints[std::size_t(n - 1)];
                if (hint.empty()) hint = mainMessages[TXT_FIELD_HINT] + IntToStr(n);
                cell->Hint = hint;
            } else if (n == DATE_FIELD + 1)
                cell->Hint = mainMessages[TXT_DATE_HINT];
            else if (n == TIME_FIELD + 1)
                cell->Hint = mainMessages[TXT_TIME_HINT];
        }
    }
}
