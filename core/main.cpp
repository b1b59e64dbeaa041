/*
 * Holds the state the main window, the image decoding and the device link share: the configuration
 * model `config`, cursor and drag positions, the device, firmware, setup, font and network
 * buffers, and the link and variant flags. The main window's constructor empties the model before
 * any configuration or image is loaded. storeDataFields and storeDateTimeFields copy the working
 * view back into the per-data-set store, the reverse of what selectFirstDataSet copies out.
 * storeCellTags does the same for the cells' field numbers. Some per-operation state is kept in
 * control Tags, read through the window's accessors.
 */
#include "core/main.h"

#include "netscan/netzscan.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "serial/Serial.h"

zrf config{};

std::int32_t cursorCell = NO_CELL, cursorColumn = 0, cursorRow = 0;
std::uint8_t dragging = 0;
std::int32_t dragColumn = 0, dragRow = 0, dragLastColumn = 0, dragLastRow = 0, dragField = 0,
             dragGrabOffset = 0, dragLength = 0;
std::uint8_t imageLoaded = 0;
std::uint8_t useSerialLink = 1;
// Indexed by posRegisterNo to posColour; unpackDeviceImage overwrites all seven from the setup
// block.
std::uint8_t posSettings[7] = {1, 0, 1, 1, 0, 0, 0};
// Only the first three bytes are given; the language sets the rest to zero.
std::uint8_t dataOutputGroup[16] = {0, 0, 8};
std::int32_t autoLoadPending = 0;
std::int32_t deviceJob = 0;
std::int32_t atmVariant = 0;
// Three characters with no terminator; decodeVariant overwrites them from an ATM image.
char currencyCode[3] = {'E', 'U', 'R'};
std::uint8_t atmPositions[4] = {30, 30, 30, 30};
std::uint8_t deviceImage[16400] = {};
std::uint8_t firmwareImage[32768] = {};
std::uint8_t setupBlock[540] = {};
std::uint8_t screenText[CELL_COUNT] = {};
std::uint8_t blockBuffer[600] = {};
std::uint8_t devicePortDigits[2] = {};
std::uint8_t fontImage[FONT_IMAGE_SIZE] = {};
std::uint8_t networkRecord[14] = {};
std::uint8_t moduleNumber = 0, keepAliveMinutes = 0, prefixDhcp = 0;
std::uint8_t gateway[4] = {};
char startDirectory[260] = {};
String chosenDirectory;
String configName;
String imageSavePath;
std::int32_t replyThreshold = 0;
std::int32_t monitorRowBytes = 0;
std::uint8_t firmwarePages = 0;

// The shared strings are constructed with their definitions above, in their table order, and
// destroyed in the reverse order when the process ends; the start-up step only names the
// configuration.
void initMainGlobals() {
    configName = "default.bin";
}

// Copies every data field of the working view, descriptions included, into store column d; d must
// be a data set index from 0 to DATA_SET_COUNT - 1.
void storeDataFields(int d) {
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.storeEnabled[i][d] = config.fieldEnabled[i];
        config.storePlaced[i][d] = config.fieldPlaced[i];
        config.storeLength[i][d] = config.fieldLength[i];
        config.storeOffset[i][d] = config.fieldOffset[i];
        config.storeConversion[i][d] = config.fieldConversion[i];
        config.storeVarType[i][d] = config.fieldVarType[i];
        config.storeColumn[i][d] = config.fieldColumn[i];
        config.storeRow[i][d] = config.fieldRow[i];
        config.storeStartCell[i][d] = config.fieldStartCell[i];
        config.storeDescription[i][d] = config.fieldDescription[i];
    }
}

// Date and time are written into data set 0 only. Offset, conversion and description are not
// copied for them.
void storeDateTimeFields() {
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        config.storeEnabled[i][0] = config.fieldEnabled[i];
        config.storePlaced[i][0] = config.fieldPlaced[i];
        config.storeLength[i][0] = config.fieldLength[i];
        config.storeVarType[i][0] = config.fieldVarType[i];
        config.storeColumn[i][0] = config.fieldColumn[i];
        config.storeRow[i][0] = config.fieldRow[i];
        config.storeStartCell[i][0] = config.fieldStartCell[i];
    }
}

// Reads Serial1's Tag, so Serial1 must already have been created; the same holds for the setter.
bool TForm1::eepromCommandSent() const {
    return Serial1->Tag != 0;
}

void TForm1::setEepromCommandSent(bool sent) {
    Serial1->Tag = sent ? 1 : 0;
}

// One pass over every cell. A text cell stores 0, so the map is rebuilt whole rather than merged.
void TForm1::storeCellTags(int d) {
    for (int k = 0; k < CELL_COUNT; ++k) config.cellMap[k][d] = cellField(cells[k]);
}

namespace {
// The runtime runs the unit's start-up before main.
[[maybe_unused]] const bool mainUnitStarted = (initMainGlobals(), true);
} // namespace

// The controls are built first because the model reset below does not touch them. The model is
// then cleared in the state decodeFieldEntry gives an unknown entry: data fields get -1 for type
// and conversion, which is shown as no field.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
    createControls();

    // The model starts empty: no field defined, nothing placed, the device at 9600 baud.
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldOffset[i] = 0;
        config.fieldConversion[i] = -1;
        config.fieldVarType[i] = -1;
        config.fieldDescription[i].clear();
        config.fieldEnabled[i] = 0;
        config.fieldPlaced[i] = 0;
        config.fieldLength[i] = 0;
        config.fieldColumn[i] = 0;
        config.fieldRow[i] = 0;
        config.fieldStartCell[i] = 0;
    }
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            config.storeOffset[i][d] = 0;
            config.storeConversion[i][d] = -1;
            config.storeVarType[i][d] = -1;
            config.storeDescription[i][d].clear();
            config.storeEnabled[i][d] = 0;
            config.storePlaced[i][d] = 0;
            config.storeLength[i][d] = 0;
            config.storeColumn[i][d] = 0;
            config.storeRow[i][d] = 0;
            config.storeStartCell[i][d] = 0;
        }
        // Date and time get type 0, not -1, in every data set, matching what unpackDeviceImage
        // stores for them.
        for (int i : {DATE_FIELD, TIME_FIELD}) {
            config.storeEnabled[i][d] = 0;
            config.storePlaced[i][d] = 0;
            config.storeLength[i][d] = 0;
            config.storeVarType[i][d] = 0;
            config.storeColumn[i][d] = 0;
            config.storeRow[i][d] = 0;
            config.storeStartCell[i][d] = 0;
        }
    }
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        config.fieldEnabled[i] = 0;
        config.fieldPlaced[i] = 0;
        config.fieldLength[i] = 0;
        config.fieldVarType[i] = 0;
        config.fieldColumn[i] = 0;
        config.fieldRow[i] = 0;
        config.fieldStartCell[i] = 0;
    }
    for (auto& cell : config.cellMap)
        for (auto& field : cell) field = 0;
    config.autoDstOff = 0;
    config.holdTimeData = 3;
    config.holdTimeRelay = 3;
    config.deviceHandshake = 0;
    config.deviceDataFormat = 0;
    config.deviceBaudIndex = 3;
    for (int k = 0; k < 4; ++k) {
        config.deviceIp[k] = 0;
        config.deviceNetmask[k] = 0;
    }
    config.devicePort = 0;
    config.reservedA = 0;
    config.reservedB = 0;
    // Matches the name initMainGlobals gives configName, so the window and the model start with
    // the same file name.
    config.imageFileName = "default.bin";
}

TForm1::~TForm1() = default;

void TForm1::Beenden1Click(TObject*) {
    Application->Terminate();
}

// The scan window runs beside the main window; showing it starts a scan.
void TForm1::NetzScan1Click(TObject*) {
    FNetzscan->Show();
}
