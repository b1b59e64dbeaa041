// The four data sets: switching between them, and showing the current one from the store.
#include "core/main.h"

#include "core/device_image.h"

namespace {

String addressText(const std::int32_t (&octets)[4]) {
    return IntToStr(octets[0]) + "." + IntToStr(octets[1]) + "." + IntToStr(octets[2]) + "." +
           IntToStr(octets[3]);
}

} // namespace

void TForm1::SpeedButton1Click(TObject* sender) {
    int next = -1;
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        if (dataSetButtons[d] == sender) next = d;
    const int old = currentDataSet();
    if (next < 0 || next == old) return;

    storeDataFields(old);
    storeCellTags(old);

    // Date and time cover the same cells in every data set.
    constexpr int lastDataField = DATA_FIELD_COUNT;
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        if (d == old) continue;
        for (int k = 0; k < CELL_COUNT; ++k)
            if (config.cellMap[k][d] > lastDataField) config.cellMap[k][d] = 0;
        for (int k = 0; k < CELL_COUNT; ++k)
            if (config.cellMap[k][old] > lastDataField) config.cellMap[k][d] = config.cellMap[k][old];
    }
    // Their values live in data set 0 only.
    storeDateTimeFields();

    setCurrentDataSet(next);

    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldEnabled[i] = config.storeEnabled[i][next];
        config.fieldPlaced[i] = config.storePlaced[i][next];
        config.fieldLength[i] = config.storeLength[i][next];
        config.fieldOffset[i] = config.storeOffset[i][next];
        config.fieldConversion[i] = config.storeConversion[i][next];
        config.fieldVarType[i] = config.storeVarType[i][next];
        config.fieldColumn[i] = config.storeColumn[i][next];
        config.fieldRow[i] = config.storeRow[i][next];
        config.fieldStartCell[i] = config.storeStartCell[i][next];
        config.fieldDescription[i] = config.storeDescription[i][next];
    }
    for (int k = 0; k < CELL_COUNT; ++k) setCellField(cells[k], config.cellMap[k][next]);

    for (int i = 0; i < DATA_FIELD_COUNT; ++i) offerField(i);
    loadDataSetView();
}

bool TForm1::offerFieldControls(int i) {
    // A type the field dialog does not know is offered as no field.
    const int type = config.fieldVarType[i];
    const bool offered = type >= 0 && type <= TYPE_CODE_LAST_ENABLED;
    confButtons[i]->Enabled = offered;
    if (!offered) fieldCheckBoxes[i]->Caption = "";
    fieldCheckBoxes[i]->Enabled = offered;
    return offered;
}

void TForm1::offerField(int i) {
    showFieldBox(i, offerFieldControls(i) && config.fieldEnabled[i] == 1);
}

void TForm1::loadDataSetView() {
    const int d = currentDataSet();
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldLength[i] = config.storeLength[i][d];
        config.fieldColumn[i] = config.storeColumn[i][d];
        config.fieldRow[i] = config.storeRow[i][d];
        config.fieldStartCell[i] = config.storeStartCell[i][d];
        config.fieldEnabled[i] = config.storeEnabled[i][d];
    }
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        config.fieldEnabled[i] = config.storeEnabled[i][0];
        config.fieldPlaced[i] = config.storePlaced[i][0];
        config.fieldLength[i] = config.storeLength[i][0];
        config.fieldVarType[i] = config.storeVarType[i][0];
        config.fieldColumn[i] = config.storeColumn[i][0];
        config.fieldRow[i] = config.storeRow[i][0];
        config.fieldStartCell[i] = config.storeStartCell[i][0];
    }
    for (int k = 0; k < CELL_COUNT; ++k) setCellField(cells[k], config.cellMap[k][d]);
    for (TPanel* cell : cells) cell->Color = cellField(cell) < 1 ? clBtnFace : clInfoBk;
    for (int i = 0; i < FIELD_COUNT; ++i) showFieldBox(i, config.fieldEnabled[i] == 1);
    // A block whose cells the map holds in full lies there, also when the file that laid it out
    // did not mark it placed. Any other block, and one of no cells, stays unplaced where the
    // model has it.
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (awaitsPlacement(i) && config.fieldLength[i] >= 1) takeBlockOnScreen(i);
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldDescription[i] = config.storeDescription[i][d];
        fieldCheckBoxes[i]->Caption = config.fieldDescription[i];
    }
    // The box shows only "on" (0) and "off"; any other value the device holds stays as it is.
    const std::int32_t autoDstOff = config.autoDstOff;
    FlatCheckBox19->Checked = autoDstOff == 0;
    config.autoDstOff = autoDstOff;
    Label32->Caption = addressText(config.deviceIp);
    Label34->Caption = IntToStr(config.devicePort);
    splitPortDigits(config.devicePort);
    cursorCell = 0;
    cursorRow = 0;
    cursorColumn = 0;
    dragging = 0;
    showConfigName();
    showHoldTimes();
    showInterfaceSettings();
    refreshCellHints();
}

// The setup block holds the port as two two-digit numbers. The last four characters of its
// decimal text fill four digit slots from the right, so 0..9999 split exactly; a longer number
// keeps its last four digits and a minus sign counts as a 0.
void TForm1::splitPortDigits(std::int32_t port) {
    const String text = IntToStr(port);
    int digits[4] = {0, 0, 0, 0};
    int slot = 3;
    for (auto it = text.rbegin(); it != text.rend() && slot >= 0; ++it, --slot)
        digits[slot] = (*it >= '0' && *it <= '9') ? *it - '0' : 0;
    devicePortDigits[0] = std::uint8_t(digits[0] * 10 + digits[1]);
    devicePortDigits[1] = std::uint8_t(digits[2] * 10 + digits[3]);
}
