// Decoding device images into the model and the windows: the image a configuration names, a
// bare image file, and the image the device sends back.
#include "dialogs/ip.h"
#include "dialogs/pos.h"
#include "tests/support/files_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace testsupport;
// The three ways an image reaches the model: the image file a configuration names, the end of a
// read-back, and a bare image file.
enum Decoder { ConfigImage, ReadBack, BareImage };

class ImageDecode : public FilesTest {
protected:
    void decodeWith(Decoder decoder, const ImageBuilder& image);
};

// Loads `image` as the image file of a configuration in `folder`.
void loadAsConfigurationImage(const ImageBuilder& image, const String& folder) {
    image.write(std::filesystem::path(platform::nativePath(folder)) / "dev.bin");
    chosenDirectory = folder;
    config.imageFileName = "dev.bin";
    Form1->loadImageFile();
}

void ImageDecode::decodeWith(Decoder decoder, const ImageBuilder& image) {
    if (decoder == ConfigImage) {
        loadAsConfigurationImage(image, inFolder(""));
    } else if (decoder == ReadBack) {
        image.toBuffers();
        Form1->unpackDeviceImage();
    } else {
        image.write(folder / "bare.bin");
        importBin(inFolder("bare.bin"));
    }
}

TEST_F(ImageDecode, LoadsTheVariantIntoThePosDialogAndTheMenu) {
    for (int k = 0; k < POS_MESSAGE_COUNT; ++k) posMessages[std::size_t(k)] = "pos" + std::to_string(k);
    struct {
        int variant, atmExtended, posExtended;
        bool atm;
        const char *caption, *label;
        int maxLength;
        bool extendedButton;
    } cases[] = {
        {136, 119, 0, true, "pos2", "pos4", 3, true},
        {136, 118, 1, true, "pos2", "pos4", 3, false},
        {135, 119, 0, false, "pos1", "pos3", 2, false},
        {0, 0, 1, false, "pos1", "pos3", 2, true},
    };
    // Opening a configuration and reading the device back decode the variant alike; the
    // read-back's "Extended" button is the transfer's to set.
    for (bool readBack : {false, true})
        for (const auto& c : cases) {
            ImageBuilder image;
            image.image(IMG_VARIANT) = std::uint8_t(c.variant);
            image.image(IMG_ATM_EXTENDED) = std::uint8_t(c.atmExtended);
            image.image(EXTENDED_POS_FLAG) = std::uint8_t(c.posExtended);
            const std::uint8_t positions[] = {31, 40, 200, 255};
            std::copy_n(positions, 4, &image.image(IMG_ATM_POSITIONS));
            std::copy_n("CHF", 3, &image.image(IMG_CURRENCY_CODE));
            std::memset(atmPositions, 30, 4);
            std::memcpy(currencyCode, "EUR", 3);
            if (readBack) {
                image.toBuffers();
                Form1->unpackDeviceImage();
            } else {
                loadAsConfigurationImage(image, inFolder(""));
                EXPECT_EQ(Form9->SpeedButton3->Enabled.get(), c.extendedButton)
                    << c.variant << " " << c.atmExtended;
            }

            EXPECT_EQ(atmVariant, c.atm ? 1 : 0) << c.variant;
            EXPECT_EQ(Form9->Caption.get(), c.caption);
            EXPECT_EQ(Form1->POS1->Caption.get(), c.caption);
            EXPECT_EQ(Form9->Label1->Caption.get(), c.label);
            EXPECT_EQ(Form9->FlatEdit3->MaxLength.get(), c.maxLength);
            EXPECT_EQ(std::string(currencyCode, 3), c.atm ? "CHF" : "EUR");
            EXPECT_EQ(atmPositions[2], c.atm ? 200 : 30);
        }
}

// The setup block's values: the configuration's image takes a byte only inside its range; a
// read-back takes the interface values as the device holds them (programming writes them back)
// and the date and time positions inside their ranges (a position off the screen is none); the
// bare image import takes every byte.
// An opened image takes a setup value only inside its range; a read-back takes the interface
// values whatever they are and makes a date or time position off the screen none; a bare image
// takes every byte.
TEST_F(ImageDecode, EachDecoderTakesSetupValuesOutsideTheirRangesByItsOwnRule) {
    struct {
        int offset;
        std::int32_t* member;
        int inside, outside;
        bool position;
    } cases[] = {
        {SETUP_AUTO_DST_OFF, &config.autoDstOff, 1, 2, false},
        {SETUP_HANDSHAKE, &config.deviceHandshake, 1, 2, false},
        {SETUP_DATA_FORMAT, &config.deviceDataFormat, 4, 5, false},
        {SETUP_BAUD_INDEX, &config.deviceBaudIndex, 9, 10, false},
        {SETUP_DATE_COLUMN, &config.fieldColumn[DATE_FIELD], 40, 41, true},
        {SETUP_DATE_ROW, &config.fieldRow[DATE_FIELD], 16, 17, true},
        {SETUP_TIME_COLUMN, &config.fieldColumn[TIME_FIELD], 40, 41, true},
        {SETUP_TIME_ROW, &config.fieldRow[TIME_FIELD], 16, 17, true},
        {SETUP_HOLD_TIME_DATA, &config.holdTimeData, 255, -1, false},
        {SETUP_HOLD_TIME_RELAY, &config.holdTimeRelay, 0, -1, false},
    };
    for (Decoder decoder : {ConfigImage, ReadBack, BareImage})
        for (const auto& c : cases)
            for (int value : {c.inside, c.outside}) {
                if (value < 0) continue;
                ImageBuilder image;
                image.present({1});
                image.setup(c.offset) = std::uint8_t(value);
                // A read-back gives a date or time field that is off no position at all.
                if (c.offset == SETUP_DATE_COLUMN || c.offset == SETUP_TIME_COLUMN)
                    image.setup(c.offset + 1) = 1;
                *c.member = 7;
                decodeWith(decoder, image);
                const bool taken =
                    value == c.inside || decoder == BareImage || (decoder == ReadBack && !c.position);
                // A read-back's position off the screen is none; the others keep the member.
                const int untaken = decoder == ReadBack ? 0 : 7;
                EXPECT_EQ(*c.member, taken ? value : untaken)
                    << "decoder " << decoder << " offset " << c.offset;
            }
    // The status display shows what was taken.
    ImageBuilder image;
    image.setup(SETUP_BAUD_INDEX) = 9;
    image.setup(SETUP_HOLD_TIME_RELAY) = 12;
    loadAsConfigurationImage(image, inFolder(""));
    EXPECT_EQ(Form1->Label23->Caption.get(), "115200");
    EXPECT_EQ(Form1->Label28->Caption.get(), "12");
}

// Every decoder gives each entry a state of its own: a type code the program does not define,
// and a type the field dialog does not know, is no field, whatever the field was before. The
// length is the entry's own in every case. A bare image goes into the working view and leaves the
// check boxes as they were.
TEST_F(ImageDecode, EveryDecoderGivesAFieldEntryItsTypeStateAndPlace) {
    struct {
        int typeCode;
        std::int32_t varType, enabled;
        bool defined; // CONF button and check box enabled
        bool taken;   // conversion, offset and position taken from the entry
    } cases[] = {
        {0, 0, 1, true, true},     {14, 14, 1, true, true},    {0x85, 5, 0, true, true},
        {158, 30, 0, false, true}, {255, -1, 0, false, false}, {0x20, -1, 0, false, true},
        {127, -1, 0, false, true}, {159, -1, 0, false, false}, {200, -1, 0, false, false},
    };
    for (Decoder decoder : {ConfigImage, ReadBack, BareImage})
        for (const auto& c : cases) {
            SCOPED_TRACE("decoder " + std::to_string(decoder) + ", type code " + std::to_string(c.typeCode));
            // The field had type 3, enabled and checked, before.
            for (int d = 0; d < DATA_SET_COUNT; ++d) {
                config.storeVarType[4][d] = 3;
                config.storeEnabled[4][d] = 1;
            }
            config.fieldVarType[4] = 3;
            config.fieldEnabled[4] = 1;
            Form1->confButtons[4]->Enabled = true;
            Form1->fieldCheckBoxes[4]->Enabled = true;
            Form1->fieldCheckBoxes[4]->Checked = true;
            // A bare image has only data set 0; the others show the first present one.
            const int d = decoder == BareImage ? 0 : 2;
            ImageBuilder image;
            image.present({0, 0, 1});
            image.entry(d, 4, 6, 2, 17, c.typeCode, 3, 9);
            decodeWith(decoder, image);
            if (decoder != BareImage) {
                EXPECT_EQ(Form1->SpeedButton1->Tag, 2);
                EXPECT_EQ(config.storeVarType[4][d], c.varType);
                EXPECT_EQ(config.storeEnabled[4][d], c.enabled);
                EXPECT_EQ(config.storeLength[4][d], 6);
                EXPECT_EQ(config.storeConversion[4][d], c.taken ? 2 : -1);
                EXPECT_EQ(config.storeOffset[4][d], c.taken ? 17 : 0);
                EXPECT_EQ(config.storeRow[4][d], c.taken ? 3 : 0);
                EXPECT_EQ(config.storeColumn[4][d], c.taken ? 9 : 0);
            }
            EXPECT_EQ(config.fieldVarType[4], c.varType);
            EXPECT_EQ(config.fieldEnabled[4], c.enabled);
            EXPECT_EQ(config.fieldLength[4], 6);
            EXPECT_EQ(config.fieldConversion[4], c.taken ? 2 : -1);
            EXPECT_EQ(config.fieldOffset[4], c.taken ? 17 : 0);
            EXPECT_EQ(config.fieldRow[4], c.taken ? 3 : 0);
            EXPECT_EQ(config.fieldColumn[4], c.taken ? 9 : 0);
            EXPECT_EQ(Form1->confButtons[4]->Enabled.get(), c.defined);
            EXPECT_EQ(Form1->fieldCheckBoxes[4]->Enabled.get(), c.defined);
            EXPECT_EQ(Form1->fieldCheckBoxes[4]->Checked.get(),
                      decoder == BareImage || (c.defined && c.enabled == 1));
        }
}

// Without a present data set, data set 0 is shown from the image, never the fields shown before.
TEST_F(ImageDecode, TheFirstPresentDataSetIsShown) {
    struct {
        std::initializer_list<int> flags;
        int shown;
        bool enabled[4];
    } cases[] = {
        {{0, 1, 1, 0}, 1, {false, true, true, false}},
        {{1, 0, 0, 1}, 0, {true, false, false, true}},
        {{2, 7, 0, 1}, 3, {false, false, false, true}},
        {{0, 0, 0, 0}, 0, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        Form1->SpeedButton1->Tag = 2;
        Form1->SpeedButton3->Down = true;
        config.fieldLength[0] = 99;
        ImageBuilder image;
        image.present(c.flags);
        for (int d = 0; d < DATA_SET_COUNT; ++d) image.entry(d, 0, 10 + d, 0, 0, 0, 1, 1);
        loadAsConfigurationImage(image, inFolder(""));
        for (int d = 0; d < DATA_SET_COUNT; ++d)
            EXPECT_EQ(Form1->dataSetButtons[d]->Enabled.get(), c.enabled[d]);
        EXPECT_EQ(Form1->SpeedButton1->Tag, c.shown);
        EXPECT_TRUE(Form1->dataSetButtons[c.shown]->Down.get());
        EXPECT_EQ(config.fieldLength[0], 10 + c.shown);
    }
}

TEST_F(ImageDecode, TheNetworkMaskRowFollowsTheMark) {
    config.deviceNetmask[0] = 1;
    for (std::uint8_t mark : {150, 149, 0}) {
        ImageBuilder image;
        image.image(IMG_NETMASK_MARK) = mark;
        const std::uint8_t mask[] = {255, 255, 254, 0};
        std::copy_n(mask, 4, &image.image(IMG_NETMASK));
        loadAsConfigurationImage(image, inFolder(""));
        const bool shown = mark == 150;
        for (TControl* c : std::initializer_list<TControl*>{Form8->Label3, Form8->FlatEdit6, Form8->FlatEdit7,
                                                            Form8->FlatEdit8, Form8->FlatEdit9})
            EXPECT_EQ(c->Visible.get(), shown) << c->Name << " mark " << int(mark);
        EXPECT_EQ(config.deviceNetmask[2], 254); // taken whatever the mark says
    }
}

TEST_F(ImageDecode, AnImageOfTheWrongSizeIsRefusedAndCannotBeProgrammed) {
    mainMessages[TXT_IMAGE_SIZE_OPEN] = "size open";
    mainMessages[TXT_IMAGE_SIZE_BIN] = "size bin";
    ImageBuilder good;
    good.image(IMG_NETMASK_MARK) = 150;
    good.image(EXTENDED_POS_FLAG) = 1;
    good.present({1});
    for (std::size_t size : {16511u, 16513u, 0u}) {
        loadAsConfigurationImage(good, inFolder(""));
        ASSERT_EQ(imageLoaded, 1);
        Bytes bad = good.bytes;
        bad.resize(size, 0);
        writeBytes(folder / "dev.bin", bad);
        recorder().messages.clear();
        Form1->loadImageFile();
        EXPECT_EQ(imageLoaded, 0) << size;
        ASSERT_EQ(recorder().messages.size(), 1u);
        EXPECT_EQ(recorder().messages[0].text, "size open");
        EXPECT_TRUE(
            std::all_of(deviceImage, deviceImage + DEVICE_IMAGE_SIZE, [](auto b) { return b == 0xFF; }));
        EXPECT_TRUE(std::all_of(setupBlock, setupBlock + SETUP_BLOCK_SIZE, [](auto b) { return b == 0; }));
        // The blank image has neither mask nor extended function.
        EXPECT_FALSE(Form8->Label3->Visible.get());
        EXPECT_FALSE(Form9->SpeedButton3->Enabled.get());

        imageLoaded = 1;
        recorder().messages.clear();
        importBin(inFolder("dev.bin"));
        EXPECT_EQ(imageLoaded, 0);
        ASSERT_EQ(recorder().messages.size(), 1u);
        EXPECT_EQ(recorder().messages[0].text, "size bin");
        EXPECT_TRUE(std::all_of(setupBlock, setupBlock + SETUP_BLOCK_SIZE, [](auto b) { return b == 0xFF; }));
    }
    // A missing file changes nothing and says nothing.
    imageLoaded = 1;
    recorder().messages.clear();
    config.imageFileName = "missing.bin";
    Form1->loadImageFile();
    importBin(inFolder("missing.bin"));
    EXPECT_EQ(imageLoaded, 1);
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(ImageDecode, ABareImageFillsTheWorkingViewOfDataSet0Only) {
    ImageBuilder image;
    image.present({0, 1});
    image.entry(0, 0, 5, 1, 2, 0x02, 4, 7);
    image.entry(0, 1, 3, 0, 9, 0x81, 1, 1);
    image.entry(0, 2, 9, 9, 9, 255, 9, 9);
    image.entry(1, 0, 44, 4, 4, 0, 4, 4);
    image.setup(SETUP_BAUD_INDEX) = 200; // no range check here
    image.write(folder / "bare.bin");
    for (int i = 0; i < 3; ++i) {
        Form1->confButtons[i]->Enabled = i != 1;
        Form1->fieldCheckBoxes[i]->Caption = "old";
    }
    Form1->fieldCheckBoxes[2]->Checked = true;
    config.dataSetEnabled[0] = 1;

    importBin("");
    EXPECT_EQ(imageLoaded, 0); // cancelled
    EXPECT_EQ(recorder().fileDialogs.back().filter, "BIN - File (*.bin)|*.bin");
    EXPECT_EQ(recorder().fileDialogs.back().initialDir, String(startDirectory));

    importBin(inFolder("bare.bin"));
    EXPECT_EQ(imageLoaded, 1);
    EXPECT_EQ(config.imageFileName, inFolder("bare.bin"));
    EXPECT_EQ(config.deviceBaudIndex, 200);
    EXPECT_EQ(Form1->Label23->Caption.get(), "200");
    EXPECT_EQ(config.fieldVarType[0], 2);
    EXPECT_EQ(config.fieldLength[0], 5);
    EXPECT_EQ(config.fieldRow[0], 4);
    EXPECT_EQ(config.fieldColumn[0], 7);
    EXPECT_EQ(config.fieldVarType[1], 1);
    EXPECT_EQ(config.fieldEnabled[1], 0);
    EXPECT_EQ(config.fieldVarType[2], -1);
    EXPECT_EQ(config.fieldConversion[2], -1);
    EXPECT_TRUE(Form1->confButtons[1]->Enabled.get());
    EXPECT_FALSE(Form1->confButtons[2]->Enabled.get());
    EXPECT_FALSE(Form1->fieldCheckBoxes[2]->Enabled.get());
    EXPECT_EQ(Form1->fieldCheckBoxes[0]->Caption.get(), "");
    EXPECT_TRUE(Form1->fieldCheckBoxes[2]->Checked.get()); // states are not touched
    EXPECT_EQ(config.storeLength[0][1], 0);                // nor the store
    EXPECT_EQ(config.dataSetEnabled[0], 1);                // nor the data set flags
    EXPECT_EQ(config.dataSetEnabled[1], 0);
}

// --- the end of a read-back ---

TEST_F(ImageDecode, AReadBackTakesTheSetupBlockIntoTheModel) {
    ImageBuilder image;
    image.present({1});
    const std::uint8_t ip[] = {10, 0, 0, 7};
    std::copy_n(ip, 4, &image.setup(SETUP_DEVICE_IP));
    image.setup(SETUP_DEVICE_PORT) = 47;
    image.setup(SETUP_DEVICE_PORT + 1) = 12;
    const std::uint8_t pos[] = {42, 1, 3, 4, 2, 5, 6}; // register, scroll mode, first line, count, ...
    std::copy_n(pos, 7, &image.setup(SETUP_POS_REGISTER_NO));
    for (int k = 0; k < 14; ++k) image.setup(SETUP_NETWORK_RECORD + k) = std::uint8_t(100 + k);
    image.setup(SETUP_DATE_ROW) = 0;
    image.setup(SETUP_TIME_ROW) = 3;
    image.setup(SETUP_TIME_COLUMN) = 20;
    image.image(IMG_NETMASK_MARK) = 150;
    image.image(IMG_NETMASK) = 255;
    image.toBuffers();
    config.fieldEnabled[DATE_FIELD] = 1;
    Form1->FlatCheckBox17->Checked = true;
    config.fieldDescription[3] = "weg";
    config.storeDescription[5][2] = "weg";

    Form1->unpackDeviceImage();
    EXPECT_EQ(config.deviceIp[3], 7);
    EXPECT_EQ(config.devicePort, 4712);
    EXPECT_EQ(devicePortDigits[0], 47);
    EXPECT_EQ(Form1->Label32->Caption.get(), "10.0.0.7");
    EXPECT_EQ(posSettings[posRegisterNo], 42);
    EXPECT_EQ(posSettings[posScrollMode], 1);
    EXPECT_EQ(posSettings[posFirstLine], 3);
    EXPECT_EQ(posSettings[posLineCount], 4);
    EXPECT_EQ(posSettings[posBackground], 2);
    EXPECT_EQ(posSettings[posTransparency], 5);
    EXPECT_EQ(posSettings[posColour], 6);
    EXPECT_EQ(networkRecord[0], 100);
    EXPECT_EQ(networkRecord[13], 113);
    EXPECT_EQ(config.deviceNetmask[0], 255);
    EXPECT_TRUE(Form8->FlatEdit6->Visible.get());
    EXPECT_FALSE(Form1->FlatCheckBox17->Checked.get());
    EXPECT_EQ(config.fieldEnabled[DATE_FIELD], 0);
    EXPECT_TRUE(Form1->FlatCheckBox18->Checked.get());
    EXPECT_EQ(config.fieldEnabled[TIME_FIELD], 1);
    for (int d = 0; d < DATA_SET_COUNT; ++d) EXPECT_EQ(config.storeLength[TIME_FIELD][d], 8);
    EXPECT_EQ(config.fieldDescription[3], "");
    EXPECT_EQ(config.storeDescription[5][2], "");
    EXPECT_EQ(cursorCell, 0); // loadDataSetView ran
}

// The device's date position holds even when the date box goes on and could place the field
// at the first free cells.
TEST_F(ImageDecode, AReadBackKeepsTheDevicesDateAndTimePositions) {
    config.storeLength[DATE_FIELD][0] = config.fieldLength[DATE_FIELD] = 8;
    config.storeLength[TIME_FIELD][0] = config.fieldLength[TIME_FIELD] = 8;
    ASSERT_FALSE(Form1->FlatCheckBox17->Checked.get());
    ImageBuilder image;
    image.present({1});
    image.setup(SETUP_DATE_ROW) = 16;
    image.setup(SETUP_DATE_COLUMN) = 30;
    image.setup(SETUP_TIME_ROW) = 2;
    image.setup(SETUP_TIME_COLUMN) = 1;
    image.toBuffers();
    Form1->unpackDeviceImage();
    EXPECT_EQ(config.fieldRow[DATE_FIELD], 16);
    EXPECT_EQ(config.fieldColumn[DATE_FIELD], 30);
    EXPECT_EQ(config.fieldRow[TIME_FIELD], 2);
    for (int k = 0; k < CELL_COUNT; ++k) {
        const int want = k >= 629 && k <= 636 ? DATE_FIELD + 1 : k >= 40 && k <= 47 ? TIME_FIELD + 1 : 0;
        EXPECT_EQ(Form1->cells[k]->Tag, want) << k;
    }
}

TEST_F(ImageDecode, AReadBackNamesTheConfigurationAsTheDeviceHoldsIt) {
    struct {
        std::string stored; // 16 bytes at most
        std::string name;
    } cases[] = {
        {std::string("hall", 4) + '\0', "hall"},
        {"kasse-3", "kasse-3"},
        {"-x", "-x"},
        {"123456789012345", "123456789012345"},  // its 0 at +0x1f
        {"1234567890123456", "123456789012345"}, // no terminator: 15 characters at most
        {std::string("x\0-y", 4), "x"},
        {std::string(1, '\0'), ""},
        // Not a path: the device's name keeps its slashes.
        {"K1/2", "K1/2"},
        {"a\\b/c-d", "a\\b/c-d"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        ImageBuilder image;
        for (int k = 0; k < SETUP_CONFIG_NAME_SIZE; ++k)
            image.setup(SETUP_CONFIG_NAME + k) =
                k < int(c.stored.size()) ? std::uint8_t(c.stored[std::size_t(k)]) : 0;
        image.toBuffers();
        Form1->unpackDeviceImage();
        EXPECT_EQ(configName, c.name) << c.stored;
    }
}

// The blocks the editor shows (text and counter fields, date and time) lie where the device has
// them and are marked placed there; date and time cover the same cells in every data set.
TEST_F(ImageDecode, AReadBackLaysTheEditorsBlocksOnTheScreenAndKeepsTheScreenText) {
    for (int k = 0; k < CELL_COUNT; ++k) Form1->cells[k]->Caption = String(1, char('A' + k % 26));
    std::memset(screenText, 'z', sizeof screenText);
    ImageBuilder image;
    image.present({1, 1, 0, 0});
    image.entry(0, 0, 5, 0, 0, 0, 2, 1);    // text, row 2 column 1: cells 40..44
    image.entry(0, 1, 8, 0, 0, 2, 3, 1);    // "DD/MM/YY": not laid
    image.entry(0, 2, 4, 0, 0, 0x80, 4, 1); // disabled: not laid
    image.entry(0, 3, 3, 0, 0, 0, 0, 5);    // row 0: would start before the first cell
    image.entry(0, 4, 10, 0, 0, 0, 16, 35); // would end past cell 639
    image.entry(0, 5, 2, 0, 0, 0, 16, 39);  // ends on cell 639
    image.entry(0, 6, 3, 0, 0, 0, 1, 0);    // column 0 of row 1: before the first cell
    image.entry(1, 0, 4, 0, 0, 1, 5, 1);    // "Datenzähler" in data set 1: cells 160..163
    image.entry(2, 0, 4, 0, 0, 0, 6, 1);    // data set 2 is not present: cells 200..203 all the same
    image.setup(SETUP_DATE_ROW) = 1;
    image.setup(SETUP_DATE_COLUMN) = 30;
    image.toBuffers();
    for (auto& cell : config.cellMap)
        for (auto& n : cell) n = 9;
    for (auto& placed : config.storePlaced)
        for (auto& p : placed) p = 1;

    Form1->unpackDeviceImage();
    std::vector<int> expected(CELL_COUNT, 0);
    for (int k = 40; k < 45; ++k) expected[std::size_t(k)] = 1;
    expected[638] = expected[639] = 6;
    for (int k = 29; k < 37; ++k) expected[std::size_t(k)] = DATE_FIELD + 1;
    for (int k = 0; k < CELL_COUNT; ++k) {
        const int dateOnly = expected[std::size_t(k)] == DATE_FIELD + 1 ? DATE_FIELD + 1 : 0;
        EXPECT_EQ(config.cellMap[k][0], expected[std::size_t(k)]) << "cell " << k;
        EXPECT_EQ(config.cellMap[k][1], k >= 160 && k < 164 ? 1 : dateOnly) << k;
        EXPECT_EQ(config.cellMap[k][2], k >= 200 && k < 204 ? 1 : dateOnly) << k;
        EXPECT_EQ(Form1->cells[k]->Caption.get(), String(1, char('A' + k % 26))) << k;
        EXPECT_EQ(Form1->cells[k]->Tag, expected[std::size_t(k)]) << k;
    }
    // Placed, with its first cell, exactly where laid.
    struct {
        int field, dataSet, startCell;
    } placed[] = {{0, 0, 41}, {5, 0, 639}, {0, 1, 161}, {DATE_FIELD, 0, 30}, {DATE_FIELD, 3, 30}};
    for (const auto& p : placed) {
        EXPECT_EQ(config.storePlaced[p.field][p.dataSet], 1) << p.field << "/" << p.dataSet;
        EXPECT_EQ(config.storeStartCell[p.field][p.dataSet], p.startCell) << p.field << "/" << p.dataSet;
    }
    for (int i : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(config.storePlaced[i][0], 0) << i;
    EXPECT_EQ(config.storePlaced[0][2], 1);
    EXPECT_EQ(config.storePlaced[1][2], 0);
    EXPECT_EQ(config.storePlaced[TIME_FIELD][0], 0);
    EXPECT_EQ(config.fieldPlaced[0], 1);
    EXPECT_EQ(config.fieldStartCell[0], 41);
}

TEST_F(ImageDecode, TheExtendedSectionClipsItsTextsToTheirFields) {
    auto at = [](int offset) -> std::uint8_t& { return deviceImage[EXTENDED_POS_OFFSET + offset]; };
    std::memset(deviceImage, 0, DEVICE_IMAGE_SIZE);
    at(EXT_LIMIT40) = 1;
    at(EXT_SHOW_HEADER) = 1;
    at(EXT_START_LENGTH) = 5;
    std::copy_n("AB\0CD", 5, &at(EXT_START_TEXT));
    at(EXT_END_LENGTH) = 255;
    for (int k = 0; k < EXT_DEFINITION_WIDTH + 3; ++k) at(EXT_END_TEXT + k) = std::uint8_t('a' + k % 26);
    at(EXT_BLANK_MAX) = 20;
    at(EXT_BLANK_MODE) = 1;
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        const int e = EXT_KEYWORDS + EXT_KEYWORD_STRIDE * k;
        at(e + EXT_KEYWORD_LENGTH) = std::uint8_t(k == 9 ? 15 : k);
        for (int j = 0; j < EXT_KEYWORD_WIDTH; ++j) at(e + EXT_KEYWORD_TEXT + j) = std::uint8_t('0' + k);
        at(e + EXT_KEYWORD_ACTION) = std::uint8_t(k % 8);
    }
    Form1->unpackExtendedSection();
    EXPECT_EQ(config.posExtLimit40, 1);
    EXPECT_EQ(config.posExtShowHeader, 1);
    EXPECT_EQ(config.posExtStartLength, 5);
    EXPECT_EQ(config.posExtStartText, "AB~CD");
    EXPECT_EQ(config.posExtEndLength, 28);
    EXPECT_EQ(config.posExtEndText, "abcdefghijklmnopqrstuvwxyzab");
    EXPECT_EQ(config.posExtKeywordLength[3], 3);
    EXPECT_EQ(config.posExtKeyword[3], "333");
    EXPECT_EQ(config.posExtKeywordLength[9], 14);
    EXPECT_EQ(config.posExtKeyword[9], std::string(14, '9'));
    EXPECT_EQ(config.posExtKeywordAction[7], 7);
    EXPECT_EQ(config.posExtBlankMax, 20);
    EXPECT_EQ(config.posExtBlankMode, 1);
}

// Whatever the bytes, the decoders keep every index they derive inside its table.
TEST_F(ImageDecode, AbsurdBytesDoNoHarm) {
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        ImageBuilder image;
        for (auto& b : image.bytes) b = round == 0 ? 0xFF : std::uint8_t(random());
        // Half the rounds give the rows and columns small values so that fields reach the screen.
        if (round % 2)
            for (int d = 0; d < DATA_SET_COUNT; ++d)
                for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
                    image.image(fieldEntryOffset(d, i) + ENTRY_ROW) %= 18;
                    image.image(fieldEntryOffset(d, i) + ENTRY_COLUMN) %= 42;
                    image.image(fieldEntryOffset(d, i) + ENTRY_TYPE_CODE) %= 3;
                    image.image(IMG_DATA_SET_PRESENT + d) = 1;
                }
        switch (round % 3) {
        case 0:
            loadAsConfigurationImage(image, inFolder(""));
            break;
        case 1:
            image.write(folder / "bare.bin");
            importBin(inFolder("bare.bin"));
            break;
        default:
            image.toBuffers();
            Form1->unpackDeviceImage();
            Form1->unpackExtendedSection();
        }
        for (int k = 0; k < CELL_COUNT; ++k)
            for (int d = 0; d < DATA_SET_COUNT; ++d)
                ASSERT_TRUE(config.cellMap[k][d] >= 0 && config.cellMap[k][d] <= 18);
        EXPECT_TRUE(Form1->SpeedButton1->Tag >= 0 && Form1->SpeedButton1->Tag < DATA_SET_COUNT);
        EXPECT_LE(configName.size(), 15u);
        EXPECT_EQ(config.posExtStartText.size(), std::size_t(config.posExtStartLength));
        EXPECT_LE(config.posExtStartLength, 28);
        EXPECT_LE(config.posExtEndLength, 28);
        for (int k = 0; k < POS_KEYWORD_COUNT; ++k) EXPECT_LE(config.posExtKeyword[k].size(), 14u);
    }
}

} // namespace
