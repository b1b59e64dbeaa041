// Decoding a device image into the model and the windows: the image file a configuration
// names, a bare image file, and the image the device sent back.
#include "core/main.h"

#include "core/config_text.h"
#include "core/device_image.h"
#include "dialogs/ip.h"
#include "dialogs/pos.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace {

struct FieldValues {
    std::int32_t varType, enabled, length, conversion, offset, column, row;
};

// One TFieldEntry. A type code outside the defined ranges names no field the program knows:
// the entry is shown as no field, and programming leaves its byte as the device has it. The
// length byte is the entry's own in every case, so that programming writes back what it read.
void decodeFieldEntry(const std::uint8_t* entry, FieldValues& v) {
    const int t = entry[ENTRY_TYPE_CODE];
    if (t <= TYPE_CODE_LAST_ENABLED) {
        v.varType = t;
        v.enabled = 1;
    } else if (t >= TYPE_CODE_DISABLED && t <= TYPE_CODE_LAST_DISABLED) {
        v.varType = t - TYPE_CODE_DISABLED;
        v.enabled = 0;
    } else {
        v.varType = -1;
        v.enabled = 0;
    }
    v.length = entry[ENTRY_LENGTH];
    if (t <= TYPE_CODE_LAST_DISABLED) {
        v.conversion = entry[ENTRY_CONVERSION];
        v.offset = entry[ENTRY_OFFSET];
        v.column = entry[ENTRY_COLUMN];
        v.row = entry[ENTRY_ROW];
    } else {
        v.conversion = -1;
        v.offset = 0;
        v.column = 0;
        v.row = 0;
    }
}

// How the setup block's interface values are taken.
enum class SetupCheck {
    Ranges, // a byte outside its range leaves its member as it was
    None,   // every byte as it stands
    // As the device holds them: the interface values whatever they are (programming writes them
    // back); a date or time position off the screen is no position (programming never writes
    // those), so nothing of a configuration shown before stays.
    Device,
};

// The interface values, hold times and date and time positions of the setup block.
void takeSetupValues(SetupCheck check) {
    auto take = [check](std::int32_t& member, int offset, int below, bool position) {
        const std::uint8_t value = setupBlock[offset];
        const bool inside = below == 0 || value < below;
        if (check == SetupCheck::None || inside || (check == SetupCheck::Device && !position))
            member = value;
        else if (check == SetupCheck::Device)
            member = 0;
    };
    take(config.autoDstOff, SETUP_AUTO_DST_OFF, 2, false);
    take(config.deviceHandshake, SETUP_HANDSHAKE, 2, false);
    take(config.holdTimeData, SETUP_HOLD_TIME_DATA, 0, false);
    take(config.holdTimeRelay, SETUP_HOLD_TIME_RELAY, 0, false);
    take(config.deviceDataFormat, SETUP_DATA_FORMAT, DATA_FORMAT_COUNT, false);
    take(config.deviceBaudIndex, SETUP_BAUD_INDEX, 10, false);
    take(config.fieldColumn[DATE_FIELD], SETUP_DATE_COLUMN, SCREEN_COLUMNS + 1, true);
    take(config.fieldRow[DATE_FIELD], SETUP_DATE_ROW, SCREEN_ROWS + 1, true);
    take(config.fieldColumn[TIME_FIELD], SETUP_TIME_COLUMN, SCREEN_COLUMNS + 1, true);
    take(config.fieldRow[TIME_FIELD], SETUP_TIME_ROW, SCREEN_ROWS + 1, true);
}

// Data set flags, their buttons, and the field tables of all four data sets into the store.
void decodeDataSets(TForm1& form) {
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        const std::uint8_t present = deviceImage[IMG_DATA_SET_PRESENT + d];
        config.dataSetEnabled[d] = present;
        form.dataSetButtons[d]->Enabled = present == 1;
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            FieldValues v{config.storeVarType[i][d], config.storeEnabled[i][d], 0, 0, 0, 0, 0};
            decodeFieldEntry(deviceImage + fieldEntryOffset(d, i), v);
            config.storeVarType[i][d] = v.varType;
            config.storeEnabled[i][d] = v.enabled;
            config.storeLength[i][d] = v.length;
            config.storeConversion[i][d] = v.conversion;
            config.storeOffset[i][d] = v.offset;
            config.storeColumn[i][d] = v.column;
            config.storeRow[i][d] = v.row;
        }
    }
}

// Shows the first present data set in the working view. Without one, data set 0 is shown: the
// working view must never keep the fields of a configuration loaded before, which programming
// would store into the image.
void selectFirstDataSet(TForm1& form) {
    int d = 0;
    while (d < DATA_SET_COUNT && config.dataSetEnabled[d] != 1) ++d;
    if (d == DATA_SET_COUNT) d = 0;
    form.setCurrentDataSet(d);
    form.dataSetButtons[d]->Down = true;
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldPlaced[i] = config.storePlaced[i][d];
        config.fieldStartCell[i] = config.storeStartCell[i][d];
        config.fieldLength[i] = config.storeLength[i][d];
        config.fieldConversion[i] = config.storeConversion[i][d];
        config.fieldOffset[i] = config.storeOffset[i][d];
        config.fieldColumn[i] = config.storeColumn[i][d];
        config.fieldRow[i] = config.storeRow[i][d];
        config.fieldVarType[i] = config.storeVarType[i][d];
        config.fieldEnabled[i] = config.storeEnabled[i][d];
    }
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        form.fieldCheckBoxes[i]->Caption = "";
        form.offerField(i);
    }
}

// The IP dialog's mask row exists only for images that carry a network mask. The mask's bytes
// are taken either way: programming writes them back whatever the mark says, so an unmarked
// image must get its own bytes back, not the mask of a configuration loaded earlier.
void takeNetmask() {
    const bool marked = deviceImage[IMG_NETMASK_MARK] == NETMASK_MARK;
    for (TControl* c : std::initializer_list<TControl*>{Form8->Label3, Form8->FlatEdit6, Form8->FlatEdit7,
                                                        Form8->FlatEdit8, Form8->FlatEdit9})
        c->Visible = marked;
    for (int j = 0; j < 4; ++j) config.deviceNetmask[j] = deviceImage[IMG_NETMASK + j];
}

// A field block lies where the device says only when its first cell is on the screen and the
// whole block fits before the last cell.
bool blockStart(std::int32_t row, std::int32_t column, std::int32_t length, int& start) {
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS || length < 0) return false;
    start = (row - 1) * SCREEN_COLUMNS + column - 1;
    return start + length <= CELL_COUNT;
}

// A text of the extended POS section and its length byte. A length beyond the text's field is
// held at the field's width, so nothing past the field is read.
void takeExtendedText(int lengthOffset, int textOffset, int width, std::int32_t& length, String& text) {
    const std::uint8_t* section = deviceImage + EXTENDED_POS_OFFSET;
    const int taken = std::min<int>(section[lengthOffset], width);
    length = taken;
    text.assign(reinterpret_cast<const char*>(section + textOffset), std::size_t(taken));
    std::replace(text.begin(), text.end(), '\0', EXT_TEXT_ZERO);
}

} // namespace

void TForm1::loadImageFile() {
    const ImageFileRead read = readImageFile(imagePathFor(chosenDirectory, config.imageFileName), 0x00);
    if (read == ImageFileRead::NotOpened) return;
    if (read == ImageFileRead::WrongSize) {
        // The buffer now holds a blank image, which must never be programmed.
        imageLoaded = 0;
        reportLoad([] { ShowMessage(mainMessages[TXT_IMAGE_SIZE_OPEN]); });
    } else {
        imageLoaded = 1;
        showConfigName();

        decodeVariant();

        takeSetupValues(SetupCheck::Ranges);
        showHoldTimes();
        showInterfaceSettings();
        decodeDataSets(*this);
        selectFirstDataSet(*this);
    }

    showExtendedButton();
    takeNetmask();
}

void TForm1::decodeVariant() {
    if (deviceImage[IMG_VARIANT] == ATM_VARIANT_CODE) {
        Form9->FlatEdit3->MaxLength = 3;
        std::copy_n(deviceImage + IMG_ATM_POSITIONS, 4, atmPositions);
        std::copy_n(deviceImage + IMG_CURRENCY_CODE, 3, currencyCode);
        atmVariant = 1;
    } else {
        Form9->FlatEdit3->MaxLength = 2;
        atmVariant = 0;
    }
    showPosVariantTexts();
}

void TForm1::showExtendedButton() {
    Form9->SpeedButton3->Enabled = atmVariant == 1 ? deviceImage[IMG_ATM_EXTENDED] == ATM_EXTENDED_CODE
                                                   : deviceImage[EXTENDED_POS_FLAG] == 1;
}

void TForm1::showPosVariantTexts() {
    const bool atm = atmVariant == 1;
    Form9->Caption = posMessages[atm ? TXT_ATM_CAPTION : TXT_POS_CAPTION];
    POS1->Caption = posMessages[atm ? TXT_ATM_CAPTION : TXT_POS_CAPTION];
    Form9->Label1->Caption = posMessages[atm ? TXT_ATM_NUMBER_LABEL : TXT_POS_NUMBER_LABEL];
}

void TForm1::BINFile1Click(TObject*) {
    OpenDialog2->InitialDir = startDirectory;
    if (!OpenDialog2->Execute()) return;
    const String path = OpenDialog2->FileName;

    const ImageFileRead read = readImageFile(path, 0xFF);
    if (read == ImageFileRead::NotOpened) return;
    if (read == ImageFileRead::WrongSize) {
        imageLoaded = 0;
        ShowMessage(mainMessages[TXT_IMAGE_SIZE_BIN]);
        return;
    }
    imageLoaded = 1;
    config.imageFileName = path;
    showConfigName();

    takeSetupValues(SetupCheck::None);
    showHoldTimes();
    showInterfaceSettings();

    // Data set 0 goes straight into the working view; check box states, the store and the data
    // set flags stay as they are.
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        FieldValues v{config.fieldVarType[i], config.fieldEnabled[i], 0, 0, 0, 0, 0};
        decodeFieldEntry(deviceImage + fieldEntryOffset(0, i), v);
        config.fieldVarType[i] = v.varType;
        config.fieldEnabled[i] = v.enabled;
        config.fieldLength[i] = v.length;
        config.fieldConversion[i] = v.conversion;
        config.fieldOffset[i] = v.offset;
        config.fieldColumn[i] = v.column;
        config.fieldRow[i] = v.row;
        fieldCheckBoxes[i]->Caption = "";
        offerFieldControls(i);
    }
}

void TForm1::unpackDeviceImage() {
    // Everything programming writes back is taken as the device holds it, so that a read-back
    // programmed again changes nothing the user did not change.
    takeSetupValues(SetupCheck::Device);
    for (int j = 0; j < 4; ++j) config.deviceIp[j] = setupBlock[SETUP_DEVICE_IP + j];
    takeNetmask();
    devicePortDigits[0] = setupBlock[SETUP_DEVICE_PORT];
    devicePortDigits[1] = setupBlock[SETUP_DEVICE_PORT + 1];
    config.devicePort = 100 * setupBlock[SETUP_DEVICE_PORT] + setupBlock[SETUP_DEVICE_PORT + 1];
    config.imageOutInterface = deviceImage[IMG_OUT_INTERFACE];
    config.imageOutBaudChar = deviceImage[IMG_OUT_BAUD_CHAR];
    config.imageOutExtraA = deviceImage[IMG_OUT_EXTRA_A];
    config.imageOutExtraB = deviceImage[IMG_OUT_EXTRA_B];
    decodeVariant();

    posSettings[posRegisterNo] = setupBlock[SETUP_POS_REGISTER_NO];
    posSettings[posScrollMode] = setupBlock[SETUP_POS_SCROLL_MODE];
    posSettings[posFirstLine] = setupBlock[SETUP_POS_FIRST_LINE];
    posSettings[posLineCount] = setupBlock[SETUP_POS_LINE_COUNT];
    posSettings[posBackground] = setupBlock[SETUP_POS_BACKGROUND];
    posSettings[posTransparency] = setupBlock[SETUP_POS_TRANSPARENCY];
    posSettings[posColour] = setupBlock[SETUP_POS_COLOUR];

    // Date and time are on exactly when the device has a row for them, at the device's position.
    // An editor's date or time field that is off has no position; the device keeps its bytes,
    // which programming never writes.
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        const bool on = config.fieldRow[i] >= 1;
        showFieldBox(i, on);
        config.fieldEnabled[i] = on ? 1 : 0;
        if (!on) config.fieldColumn[i] = config.fieldRow[i] = config.fieldStartCell[i] = 0;
    }
    showHoldTimes();
    showInterfaceSettings();

    std::copy_n(setupBlock + SETUP_NETWORK_RECORD, sizeof networkRecord, networkRecord);

    // The name the device holds, up to its terminator; 15 characters at most.
    const auto* name = reinterpret_cast<const char*>(setupBlock + SETUP_CONFIG_NAME);
    configName.assign(name, std::find(name, name + SETUP_CONFIG_NAME_SIZE - 1, '\0'));

    // The device sends no screen text, so the cells keep theirs.

    decodeDataSets(*this);
    for (String& description : config.fieldDescription) description.clear();
    for (auto& descriptions : config.storeDescription)
        for (String& description : descriptions) description.clear();

    // Date and time: one position for all data sets, so the same cells in every cell map.
    for (int i : {DATE_FIELD, TIME_FIELD})
        for (int d = 0; d < DATA_SET_COUNT; ++d) {
            config.storeColumn[i][d] = config.fieldColumn[i];
            config.storeRow[i][d] = config.fieldRow[i];
            config.storeEnabled[i][d] = config.fieldEnabled[i];
            config.storeLength[i][d] = config.fieldColumn[i] > 0 ? DATE_TIME_LENGTH : 0;
            config.storeVarType[i][d] = 0;
        }
    // Every field the editor would show as a block (text and counter fields, date and time) is
    // laid where the device has it, and marked placed there; any other field is not placed. A
    // window accepted unchanged then lays each block down where it was. A data set the device
    // does not mark present is laid out too: without any present, data set 0 is the one shown.
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        for (int k = 0; k < CELL_COUNT; ++k) config.cellMap[k][d] = 0;
        for (int i = 0; i < FIELD_COUNT; ++i) {
            const std::int32_t type = config.storeVarType[i][d];
            int start = 0;
            const bool laid =
                config.storeEnabled[i][d] == 1 && (type == 0 || type == 1) &&
                blockStart(config.storeRow[i][d], config.storeColumn[i][d], config.storeLength[i][d], start);
            config.storePlaced[i][d] = laid ? 1 : 0;
            config.storeStartCell[i][d] = laid ? start + 1 : 0;
            if (!laid) continue;
            for (int k = start; k < start + config.storeLength[i][d]; ++k) config.cellMap[k][d] = i + 1;
        }
    }

    selectFirstDataSet(*this);
    loadDataSetView();
}

void TForm1::unpackExtendedSection() {
    const std::uint8_t* section = deviceImage + EXTENDED_POS_OFFSET;
    config.posExtLimit40 = section[EXT_LIMIT40];
    takeExtendedText(EXT_START_LENGTH, EXT_START_TEXT, EXT_DEFINITION_WIDTH, config.posExtStartLength,
                     config.posExtStartText);
    config.posExtShowHeader = section[EXT_SHOW_HEADER];
    takeExtendedText(EXT_END_LENGTH, EXT_END_TEXT, EXT_DEFINITION_WIDTH, config.posExtEndLength,
                     config.posExtEndText);
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        const int entry = EXT_KEYWORDS + EXT_KEYWORD_STRIDE * k;
        takeExtendedText(entry + EXT_KEYWORD_LENGTH, entry + EXT_KEYWORD_TEXT, EXT_KEYWORD_WIDTH,
                         config.posExtKeywordLength[k], config.posExtKeyword[k]);
        config.posExtKeywordAction[k] = section[entry + EXT_KEYWORD_ACTION];
    }
    config.posExtBlankMax = section[EXT_BLANK_MAX];
    config.posExtBlankMode = section[EXT_BLANK_MODE];
}
