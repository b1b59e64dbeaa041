// The configuration being edited: one record `config` and the globals of unit `main` that the
// windows, the files and the device link share.
#pragma once

#include "platform/text.h"

#include <cstdint>

constexpr int FIELD_COUNT = 18;      // 16 data fields, the date field and the time field
constexpr int DATA_FIELD_COUNT = 16; // fields with offset, conversion and description
constexpr int DATA_SET_COUNT = 4;
constexpr int SCREEN_COLUMNS = 40;
constexpr int SCREEN_ROWS = 16;
constexpr int CELL_COUNT = SCREEN_COLUMNS * SCREEN_ROWS;
// Cells of the date and time fields, which the device places by their position alone.
constexpr int DATE_TIME_LENGTH = 8;
constexpr int DATE_FIELD = 16; // index of "Datum"
constexpr int TIME_FIELD = 17; // index of "Uhrzeit"
constexpr int NO_CELL = 999;   // cursorCell when no cell has the cursor
constexpr int POS_KEYWORD_COUNT = 10;

// Working view (field*) of the current data set, the store of all four data sets (store*),
// the screen's cell map per data set and the device settings.
struct zrf {
    String imageFileName;
    std::int32_t fieldEnabled[FIELD_COUNT];
    std::int32_t fieldPlaced[FIELD_COUNT];
    std::int32_t fieldLength[FIELD_COUNT];
    std::int32_t fieldOffset[DATA_FIELD_COUNT];
    std::int32_t fieldConversion[DATA_FIELD_COUNT];
    std::int32_t fieldVarType[FIELD_COUNT];
    std::int32_t fieldColumn[FIELD_COUNT];
    std::int32_t fieldRow[FIELD_COUNT];
    std::int32_t fieldStartCell[FIELD_COUNT];
    String fieldDescription[DATA_FIELD_COUNT];
    std::int32_t storeEnabled[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storePlaced[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeLength[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeOffset[DATA_FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeConversion[DATA_FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeVarType[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeColumn[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeRow[FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t storeStartCell[FIELD_COUNT][DATA_SET_COUNT];
    String storeDescription[DATA_FIELD_COUNT][DATA_SET_COUNT];
    std::int32_t dataSetEnabled[DATA_SET_COUNT];
    std::int32_t cellMap[CELL_COUNT][DATA_SET_COUNT];
    std::int32_t autoDstOff;
    std::int32_t holdTimeData;
    std::int32_t holdTimeRelay;
    std::int32_t deviceHandshake;
    std::int32_t deviceDataFormat;
    std::int32_t deviceBaudIndex;
    std::int32_t deviceIp[4];
    std::int32_t deviceNetmask[4];
    std::int32_t devicePort;
    std::int32_t reservedA;
    std::int32_t reservedB;
    std::int32_t imageOutInterface;
    std::int32_t imageOutBaudChar;
    std::int32_t imageOutExtraA;
    std::int32_t imageOutExtraB;
    std::int32_t posExtLimit40;
    std::int32_t posExtStartLength;
    String posExtStartText;
    std::int32_t posExtShowHeader;
    std::int32_t posExtEndLength;
    String posExtEndText;
    std::int32_t posExtKeywordLength[POS_KEYWORD_COUNT];
    String posExtKeyword[POS_KEYWORD_COUNT];
    std::int32_t posExtKeywordAction[POS_KEYWORD_COUNT];
    std::int32_t posExtBlankMax;
    std::int32_t posExtBlankMode;

    bool operator==(const zrf&) const = default;
};

extern zrf config;

// Text cursor and drag state of the screen editor.
extern std::int32_t cursorCell, cursorColumn, cursorRow;
extern std::uint8_t dragging;
extern std::int32_t dragColumn, dragRow, dragLastColumn, dragLastRow, dragField, dragGrabOffset, dragLength;

extern std::uint8_t imageLoaded;
extern std::uint8_t useSerialLink;

// POS settings, indexes into posSettings.
constexpr int posRegisterNo = 0, posFirstLine = 1, posLineCount = 2, posScrollMode = 3, posBackground = 4,
              posTransparency = 5, posColour = 6;
extern std::uint8_t posSettings[7];

// Data output settings, indexes into dataOutputGroup.
constexpr int dataOutInterface = 0, dataOutDataFormat = 1, dataOutBaudIndex = 2, dataOutPreset = 3,
              dataOutPrefix = 4, dataOutSuffix = 9, dataOutPrefixCount = 14, dataOutSuffixCount = 15;
extern std::uint8_t dataOutputGroup[16];

extern String configName;
extern std::int32_t autoLoadPending;
extern std::int32_t deviceJob;
extern std::int32_t atmVariant;
// The ATM currency code of the configuration: as loaded or read back, or as accepted in the POS
// window. The image holds the same code, so a save keeps it.
extern char currencyCode[3];
extern std::uint8_t atmPositions[4];

constexpr int DEVICE_IMAGE_SIZE = 16384;
constexpr int SETUP_BLOCK_SIZE = 128;
constexpr int FONT_IMAGE_SIZE = 3584; // a character set file is exactly this, 56 blocks
extern std::uint8_t deviceImage[16400];
extern std::uint8_t firmwareImage[32768];
extern std::uint8_t setupBlock[540];
extern std::uint8_t screenText[CELL_COUNT];
extern std::uint8_t blockBuffer[600];
// The device keeps its port as two two-digit numbers: 0..9999 and nothing else.
constexpr std::int32_t DEVICE_PORT_MAX = 9999;
extern std::uint8_t devicePortDigits[2];
extern std::uint8_t fontImage[FONT_IMAGE_SIZE];
extern std::uint8_t networkRecord[14];
extern std::uint8_t moduleNumber, keepAliveMinutes, prefixDhcp;
extern std::uint8_t gateway[4];
extern char startDirectory[260];
extern String chosenDirectory;
extern String imageSavePath;
extern std::int32_t replyThreshold;
extern std::int32_t monitorRowBytes;
extern std::uint8_t firmwarePages;

// Copy rules of the working view into the store: the sixteen data fields go into data set d,
// the date and time fields always into data set 0.
void storeDataFields(int dataSet);
void storeDateTimeFields();

// Unit start-up of the shared strings (the runtime calls it before main).
void initMainGlobals();
