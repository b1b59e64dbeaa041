// A technician's commonest job, against the device simulator: read a device back and program it
// again, directly or through a saved configuration, after whatever was loaded before; and accept
// every field's window unchanged. Nothing the user did not change may change on the device or in
// the files.
#include "core/config_text.h"
#include "core/device_image.h"
#include "dialogs/atm.h"
#include "dialogs/felder.h"
#include "dialogs/ip.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "dialogs/schnittstelle.h"
#include "tests/support/files_fixture.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace testsupport;
using platform::testing::whenModal;

namespace {

enum class Variant { Pos, Atm, AtmExtended };

struct Entry {
    int dataSet, field, length, conversion, offset, typeCode, row, column;
};

// One device's memories, described by what differs from device to device.
struct DeviceCase {
    const char* name;
    Variant variant;
    bool extendedPos;      // the extended POS section is present
    int present[4];        // data set flags
    std::string nameBytes; // the configuration name as stored, up to 16 bytes
    int dataFormat;
    bool netmaskMarked;
    int dateColumn, dateRow, timeColumn, timeRow;
    std::vector<Entry> entries; // every other entry holds no field
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

// Every byte nobody interprets gets a value of its own, as a device's own data would.
std::uint8_t noiseAt(std::size_t at, unsigned seed) {
    return std::uint8_t((at * 2654435761u + seed * 40503u) >> 13);
}

struct DeviceMemories {
    Bytes image = Bytes(DEVICE_IMAGE_SIZE);
    Bytes setup = Bytes(SETUP_BLOCK_SIZE);
};

DeviceMemories memoriesOf(const DeviceCase& c, unsigned seed) {
    DeviceMemories m;
    for (std::size_t k = 0; k < m.image.size(); ++k) m.image[k] = noiseAt(k, seed);
    for (std::size_t k = 0; k < m.setup.size(); ++k) m.setup[k] = noiseAt(k + 0x10000, seed);
    auto image = [&](int at, std::initializer_list<int> values) {
        for (int v : values) m.image[std::size_t(at++)] = std::uint8_t(v);
    };
    auto setup = [&](int at, std::initializer_list<int> values) {
        for (int v : values) m.setup[std::size_t(at++)] = std::uint8_t(v);
    };

    image(IMG_OUT_INTERFACE, {1, '5', 0x11, 0x22});
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        m.image[std::size_t(IMG_DATA_SET_PRESENT + d)] = std::uint8_t(c.present[d]);
    m.image[IMG_NETMASK_MARK] = c.netmaskMarked ? NETMASK_MARK : 0;
    if (c.netmaskMarked) image(IMG_NETMASK, {255, 255, 252, 0});
    m.image[IMG_VARIANT] = c.variant == Variant::Pos ? 0 : ATM_VARIANT_CODE;
    m.image[IMG_ATM_EXTENDED] = c.variant == Variant::AtmExtended ? ATM_EXTENDED_CODE : 0;
    if (c.variant != Variant::Pos) {
        image(IMG_ATM_POSITIONS, {40, 52, 61, 70});
        image(IMG_CURRENCY_CODE, {'C', 'H', 'F'});
    }
    // Entries without a field: type code 255, the rest the device's own.
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        for (int i = 0; i < DATA_FIELD_COUNT; ++i)
            m.image[std::size_t(fieldEntryOffset(d, i) + ENTRY_TYPE_CODE)] = 255;
    for (const Entry& e : c.entries)
        image(fieldEntryOffset(e.dataSet, e.field),
              {e.length, e.conversion, e.offset, e.typeCode, e.row, e.column, 0, 0});

    std::uint8_t* section = m.image.data() + EXTENDED_POS_OFFSET;
    section[EXT_FLAG] = c.extendedPos ? 1 : 0;
    if (c.extendedPos) {
        auto text = [](std::uint8_t* slot, int width, const char* t) {
            std::memset(slot, 0, std::size_t(width));
            std::memcpy(slot, t, std::strlen(t));
        };
        section[EXT_START_LENGTH] = 5;
        text(section + EXT_START_TEXT, EXT_DEFINITION_WIDTH, "START");
        section[EXT_LIMIT40] = 1;
        section[EXT_SHOW_HEADER] = 1;
        section[EXT_END_LENGTH] = 9;
        text(section + EXT_END_TEXT, EXT_DEFINITION_WIDTH, "SUMME EUR");
        section[EXT_BLANK_MAX] = 12;
        section[EXT_BLANK_MODE] = 1;
        const char* keywords[POS_KEYWORD_COUNT] = {"STORNO", "BAR", "", "", "KARTE",
                                                   "",       "",    "", "", "RABATT"};
        for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
            std::uint8_t* entry = section + EXT_KEYWORDS + EXT_KEYWORD_STRIDE * k;
            entry[EXT_KEYWORD_LENGTH] = std::uint8_t(std::strlen(keywords[k]));
            text(entry + EXT_KEYWORD_TEXT, EXT_KEYWORD_WIDTH, keywords[k]);
            entry[EXT_KEYWORD_ACTION] = std::uint8_t(k % 8);
        }
    }

    setup(SETUP_NETWORK_RECORD, {192, 168, 10, 20, 0x12, 0x34, 192, 168, 10, 1, 0x10, 0x00, 1, 1});
    for (std::size_t k = 0; k < c.nameBytes.size(); ++k)
        m.setup[SETUP_CONFIG_NAME + k] = std::uint8_t(c.nameBytes[k]);
    setup(SETUP_PREFIX_DHCP, {24, 192, 168, 10, 254, SETUP_MARK_P});
    setup(SETUP_DATA_OUTPUT, {1, 2, 8, 2, 'A', 'B', 0, 0, 0, 1, 0x0D, 0, 0, 0, 0, 3});
    setup(SETUP_KEEP_ALIVE, {5, 3});
    setup(SETUP_PROGRAMMING_DATE, {1, 2, 26, 3, 4});
    setup(SETUP_MARK_N_OFFSET, {SETUP_MARK_N,
                                1,
                                1,
                                5,
                                2,
                                c.dataFormat,
                                5,
                                c.dateColumn,
                                c.dateRow,
                                c.timeColumn,
                                c.timeRow,
                                1,
                                7,
                                1,
                                3,
                                4,
                                2,
                                5,
                                6,
                                192,
                                168,
                                10,
                                20,
                                47,
                                12});
    return m;
}

const DeviceCase deviceCases[] = {
    {"PosWithAllDataSets",
     Variant::Pos,
     true,
     {1, 1, 1, 1},
     std::string("kasse-3\0", 8),
     3,
     true,
     22,
     12,
     31,
     12,
     {{0, 0, 12, 0, 3, 0, 2, 1},
      {0, 1, 6, 1, 20, 1, 3, 5},
      {0, 2, 6, 0, 208, 2, 0, 0},
      {0, 3, 8, 2, 40, 0x80, 4, 1},
      {0, 4, 10, 0, 50, 24, 5, 1}, // a type code the program does not define
      {0, 5, 7, 0, 60, 200, 6, 1},
      {0, 6, 9, 0, 0, 255, 0, 0}, // no field, but a length of its own
      {1, 0, 15, 0, 3, 0, 8, 10},
      {1, 7, 4, 3, 70, 0x81, 9, 1},
      {2, 3, 20, 0, 11, 0, 14, 21},
      {2, 15, 2, 0, 208, 9, 0, 0},
      {3, 9, 5, 4, 90, 1, 16, 36}}},
    {"AtmWithTwoDataSets",
     Variant::Atm,
     false,
     {0, 1, 0, 1},
     std::string("Filiale-Zuerich\0", 16), // 15 characters, its 0 at the field's last byte
     4,
     false,
     5,
     0,
     1,
     16,
     {{1, 0, 10, 0, 0, 0, 1, 1},
      {1, 1, 3, 0, 0, 127, 2, 1},
      {1, 2, 8, 0, 0, 0x8c, 2, 1},
      {3, 0, 30, 0, 0, 0, 10, 11},
      {3, 5, 4, 0, 0, 159, 11, 1}}},
    {"AtmExtendedDateBesideAField",
     Variant::AtmExtended,
     false,
     {1, 0, 0, 0},
     std::string("atm-ext\0", 8),
     0,
     true,
     22,
     12,
     31,
     12,
     {{0, 0, 21, 0, 0, 0, 12, 1}, {0, 1, 5, 0, 0, 0, 13, 1}, {0, 2, 4, 0, 0, 0x80, 14, 1}}},
    {"AtmExtendedWithoutDataSets",
     Variant::AtmExtended,
     false,
     {0, 0, 0, 0},
     std::string("atm\0", 4),
     2,
     true,
     22,
     12,
     0,
     0,
     {{0, 4, 8, 0, 0, 0, 3, 1}, {1, 4, 6, 0, 0, 0x80, 5, 1}}},
    {"PosWithoutExtendedSection",
     Variant::Pos,
     false,
     {1, 0, 1, 0},
     std::string("\0", 1),
     1,
     true,
     0,
     0,
     0,
     0,
     {{0, 0, 40, 0, 0, 0, 1, 1}, {2, 0, 40, 0, 0, 1, 16, 1}, {2, 1, 6, 0, 0, 0x82, 0, 0}}},
};

// Another device, different in every value, whose configuration is loaded first.
const DeviceCase otherDevice = {"Other",
                                Variant::Atm,
                                true,
                                {1, 1, 1, 0},
                                std::string("vorher\0", 7),
                                2,
                                true,
                                1,
                                1,
                                10,
                                1,
                                {{0, 4, 6, 0, 0, 3, 1, 20},
                                 {0, 5, 12, 0, 0, 0, 4, 1},
                                 {0, 6, 8, 0, 0, 0, 5, 1},
                                 {1, 1, 3, 0, 0, 0, 7, 1},
                                 {2, 3, 5, 0, 0, 0x87, 3, 3}}};

// The bytes programming stamps on purpose: the programming date, and after an open the name.
Bytes withoutDate(Bytes setup) {
    std::fill_n(setup.begin() + SETUP_PROGRAMMING_DATE, 5, 0);
    return setup;
}
Bytes withName(Bytes setup, const std::string& name) {
    std::memcpy(setup.data() + SETUP_CONFIG_NAME, name.c_str(), name.size() + 1);
    return setup;
}

// The program with a simulated device at COM1 and a working folder of its own.
class DeviceSession : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainGlobals();
        setup.emplace();
        folder = std::filesystem::current_path();
    }
    void TearDown() override { setup.reset(); }

    DeviceSimulator& sim() { return setup->device(); }
    void deviceHolds(const DeviceMemories& m) {
        sim().setDeviceImage(m.image);
        sim().setSetupBlock(m.setup);
    }
    void readBack() {
        Form1->Einlesen1->Click();
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
        ASSERT_EQ(deviceJob, JOB_IDLE) << "the read-back did not end";
    }
    void program() {
        sim().clearRecord();
        Form1->tt1->Click();
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
        ASSERT_TRUE(sim().waitForSteps(260, std::chrono::milliseconds(3000)))
            << "the programming did not end";
    }
    String path(const std::string& name) const { return (folder / name).string(); }
    void saveAs(const std::string& name) {
        ProtocolSetup::recorder().answerNextFileDialog(path(name));
        Form1->Speichernunter1->Click();
    }
    void open(const std::string& name) {
        ProtocolSetup::recorder().answerNextFileDialog(path(name));
        Form1->oeffnen1->Click();
    }
    // A configuration of the other device, saved and opened, as the program's state before.
    void openOtherConfiguration() {
        deviceHolds(memoriesOf(otherDevice, 99));
        readBack();
        saveAs("other");
        open("other.vkm");
    }
    std::vector<std::string> lines(const std::string& name) { return readLines(folder / name); }

    std::optional<ProtocolSetup> setup;
    std::filesystem::path folder;
};

class DeviceRoundTrip : public DeviceSession, public ::testing::WithParamInterface<DeviceCase> {
protected:
    void readBackProgramSaveOpenProgram(bool otherFirst);
};

// Read back, program: the device keeps every byte but the programming date. Then through a saved
// configuration: the same but for the name, which is the file's; and the saved pair opened and
// saved again gives the same files.
void DeviceRoundTrip::readBackProgramSaveOpenProgram(bool otherFirst) {
    const DeviceMemories device = memoriesOf(GetParam(), 1);
    if (otherFirst) openOtherConfiguration();
    deviceHolds(device);
    readBack();
    // The POS window follows the device's variant.
    const Variant variant = GetParam().variant;
    EXPECT_EQ(Form9->FlatEdit3->MaxLength.get(), variant == Variant::Pos ? 2 : 3);
    EXPECT_EQ(Form9->SpeedButton3->Enabled.get(),
              variant == Variant::Pos ? GetParam().extendedPos : variant == Variant::AtmExtended);
    program();
    EXPECT_EQ(sim().deviceImage(), device.image);
    EXPECT_EQ(withoutDate(sim().setupBlock()), withoutDate(device.setup));

    deviceHolds(device);
    saveAs("dev");
    if (otherFirst) open("other.vkm");
    open("dev.vkm");
    saveAs("again");
    std::vector<std::string> saved = lines("dev.vkm"), again = lines("again.vkm");
    ASSERT_EQ(saved.size(), again.size());
    EXPECT_EQ(saved[0], "dev.bin");
    EXPECT_EQ(again[0], "again.bin");
    for (std::size_t k = 1; k < saved.size(); ++k) EXPECT_EQ(saved[k], again[k]) << "line " << k + 1;
    EXPECT_EQ(readBytes(folder / "dev.bin"), readBytes(folder / "again.bin"));

    if (otherFirst) open("other.vkm");
    open("dev.vkm");
    program();
    EXPECT_EQ(sim().deviceImage(), device.image);
    EXPECT_EQ(withoutDate(sim().setupBlock()), withName(withoutDate(device.setup), "dev.vkm"));
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

TEST_P(DeviceRoundTrip, ProgrammingAfterAReadBackChangesNothingTheUserDidNotChange) {
    readBackProgramSaveOpenProgram(false);
}

TEST_P(DeviceRoundTrip, NothingOfAConfigurationLoadedBeforeReachesTheDevice) {
    readBackProgramSaveOpenProgram(true);
}

// After a read-back the editor shows what the device holds: every enabled field's window
// accepted unchanged, in every data set, leaves the files, the screen text and the device as they
// were.
TEST_P(DeviceRoundTrip, FieldWindowsAcceptedUnchangedChangeNothing) {
    const DeviceCase& c = GetParam();
    const DeviceMemories device = memoriesOf(c, 2);
    openOtherConfiguration();
    for (int k = 0; k < CELL_COUNT; ++k) Form1->cells[k]->Caption = String(1, char('a' + k % 26));
    deviceHolds(device);
    readBack();
    std::vector<String> captions;
    for (TPanel* cell : Form1->cells) captions.push_back(cell->Caption);
    saveAs("before");

    int accepted = 0;
    // Without a data set present, the one shown is the only one.
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        if (d != Form1->currentDataSet() && !Form1->dataSetButtons[d]->Enabled) continue;
        Form1->dataSetButtons[d]->userClick();
        ASSERT_EQ(Form1->currentDataSet(), d);
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            if (!Form1->confButtons[i]->Enabled || !Form1->fieldCheckBoxes[i]->Checked) continue;
            whenModal([](TForm&) { Form2->SpeedButton2->userClick(); });
            Form1->confButtons[i]->userClick();
            ++accepted;
        }
    }
    EXPECT_GT(accepted, 0);
    saveAs("after");
    std::vector<std::string> before = lines("before.vkm"), after = lines("after.vkm");
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t k = 1; k < before.size(); ++k) EXPECT_EQ(before[k], after[k]) << "line " << k + 1;
    for (int k = 0; k < CELL_COUNT; ++k)
        EXPECT_EQ(Form1->cells[k]->Caption.get(), captions[std::size_t(k)]) << k;

    program();
    EXPECT_EQ(sim().deviceImage(), device.image);
    EXPECT_EQ(withoutDate(sim().setupBlock()), withoutDate(device.setup));
}

// The settings windows whose take-over only stores what they show, each accepted unchanged after
// a read-back: the device keeps every byte.
TEST_P(DeviceRoundTrip, SettingsWindowsAcceptedUnchangedChangeNothing) {
    const DeviceMemories device = memoriesOf(GetParam(), 3);
    deviceHolds(device);
    readBack();
    whenModal([](TForm&) { Form5->SpeedButton2->userClick(); });
    Form1->RS2322->Click();
    whenModal([](TForm&) { Form8->SpeedButton2->userClick(); });
    Form1->IPAdresse1->Click();
    whenModal([](TForm&) {
        if (Form9->SpeedButton3->Enabled) {
            whenModal([](TForm&) {
                if (atmVariant == 1)
                    Form17->SpeedButton2->userClick();
                else
                    Form12->SpeedButton2->userClick();
            });
            Form9->SpeedButton3->userClick();
        }
        Form9->SpeedButton2->userClick();
    });
    Form1->POS1->Click();
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    program();
    EXPECT_EQ(sim().deviceImage(), device.image);
    EXPECT_EQ(withoutDate(sim().setupBlock()), withoutDate(device.setup));
}

// Devices that hold blocks the 16 x 40 screen cannot show: a block running past the last cell,
// date or time in the last seven cells, a column or row 0, a first cell off the screen. Such a
// block is neither laid nor placed by reading back, opening or switching data sets, whatever was
// shown before; it keeps the device's position.
const DeviceCase offScreenCases[] = {
    {"FieldPastTheLastCellWithoutDataSets",
     Variant::Pos,
     false,
     {0, 0, 0, 0},
     std::string("rand\0", 5),
     0,
     true,
     0,
     5,
     40,
     16,
     {{0, 0, 10, 0, 0, 0, 16, 35}}},
    {"DateAndTimeInTheLastSevenCells",
     Variant::Atm,
     false,
     {1, 0, 1, 0},
     std::string("ende\0", 5),
     1,
     true,
     34,
     16,
     38,
     16,
     {{0, 0, 5, 0, 0, 0, 2, 1}, {2, 1, 8, 0, 0, 1, 16, 34}}},
    {"FirstCellOffTheScreen",
     Variant::Pos,
     false,
     {1, 1, 0, 0},
     std::string("aussen\0", 7),
     2,
     false,
     0,
     0,
     0,
     0,
     {{0, 0, 4, 0, 0, 0, 17, 1},
      {0, 1, 6, 0, 0, 1, 3, 41},
      {1, 2, 3, 0, 0, 0, 0, 5},
      {1, 3, 2, 0, 0, 0, 200, 200}}},
    {"ColumnZero",
     Variant::AtmExtended,
     false,
     {0, 1, 0, 0},
     std::string("null\0", 5),
     0,
     true,
     0,
     9,
     0,
     3,
     {{1, 0, 7, 0, 0, 0, 4, 0}, {1, 1, 3, 0, 0, 1, 0, 0}}},
};

class OffScreenBlocks : public DeviceSession, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(OffScreenBlocks, StayWhereTheDeviceHasThemThroughReadBackOpenAndSave) {
    const DeviceCase& c = GetParam();
    const DeviceMemories device = memoriesOf(c, 5);
    auto offScreen = [](int row, int column, int length) {
        return row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS ||
               (row - 1) * SCREEN_COLUMNS + column - 1 + length > CELL_COUNT;
    };
    auto expectNotLaid = [&](const char* when) {
        SCOPED_TRACE(when);
        auto hasNoCells = [](int field) {
            for (int d = 0; d < DATA_SET_COUNT; ++d)
                for (int k = 0; k < CELL_COUNT; ++k)
                    EXPECT_NE(config.cellMap[k][d], field + 1) << "data set " << d << ", cell " << k;
        };
        for (const Entry& e : c.entries) {
            if (!offScreen(e.row, e.column, e.length)) continue;
            SCOPED_TRACE("field " + std::to_string(e.field + 1));
            hasNoCells(e.field);
            EXPECT_EQ(config.storePlaced[e.field][e.dataSet], 0);
            EXPECT_EQ(config.storeRow[e.field][e.dataSet], e.row);
            EXPECT_EQ(config.storeColumn[e.field][e.dataSet], e.column);
        }
        // Date and time have their position in data set 0.
        for (auto [field, row, column] : {std::tuple{DATE_FIELD, c.dateRow, c.dateColumn},
                                          std::tuple{TIME_FIELD, c.timeRow, c.timeColumn}}) {
            if (row < 1 || !offScreen(row, column, DATE_TIME_LENGTH)) continue;
            SCOPED_TRACE(field == DATE_FIELD ? "date" : "time");
            hasNoCells(field);
            EXPECT_EQ(config.storePlaced[field][0], 0);
            EXPECT_EQ(config.storeRow[field][0], row);
            EXPECT_EQ(config.storeColumn[field][0], column);
        }
    };
    openOtherConfiguration();
    deviceHolds(device);
    readBack();
    saveAs("first");
    expectNotLaid("read back after another configuration");
    // The same device again, now over its own configuration.
    readBack();
    saveAs("second");
    expectNotLaid("read back again");
    // Each data set the user can reach shown once, then back to the first.
    const int shown = Form1->currentDataSet();
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        if (Form1->dataSetButtons[d]->Enabled) Form1->dataSetButtons[d]->userClick();
    Form1->dataSetButtons[shown]->userClick();
    saveAs("switched");
    open("other.vkm");
    open("first.vkm");
    saveAs("opened");
    expectNotLaid("opened after another configuration");

    const std::vector<std::string> first = lines("first.vkm");
    for (const char* name : {"second.vkm", "switched.vkm", "opened.vkm"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> other = lines(name);
        ASSERT_EQ(first.size(), other.size());
        for (std::size_t k = 1; k < first.size(); ++k) EXPECT_EQ(first[k], other[k]) << "line " << k + 1;
    }

    program();
    EXPECT_EQ(sim().deviceImage(), device.image);
    EXPECT_EQ(withoutDate(sim().setupBlock()), withName(withoutDate(device.setup), "first.vkm"));
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, OffScreenBlocks, ::testing::ValuesIn(offScreenCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// The currency accepted in the ATM window is the configuration's own: a save after it holds it,
// and the saved configuration opened after another one programs it, whatever transfer ran
// between the change and the save.
TEST_F(DeviceSession, ACurrencyAcceptedInTheAtmWindowReachesTheDeviceThroughSaveAndOpen) {
    const DeviceMemories device = memoriesOf(deviceCases[1], 4);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(device.image.data()) + IMG_CURRENCY_CODE, 3), "CHF");
    Bytes changed = device.image;
    std::memcpy(changed.data() + IMG_CURRENCY_CODE, "CAD", 3);
    auto programmingFails = [this](const Fault& fault) {
        sim().addFault(fault);
        Form1->tt1->Click();
        ASSERT_TRUE(
            ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 6000));
        sim().clearFaults();
        ProtocolSetup::recorder().messages.clear();
    };
    const struct {
        const char* what;
        std::function<void()> betweenChangeAndSave;
    } cases[] = {
        {"saved at once", [] {}},
        {"programmed first",
         [&] {
             program();
             EXPECT_EQ(sim().deviceImage(), changed);
         }},
        {"a programming the device refused",
         [&] { programmingFails(Fault::reject(Trigger::on(Operation::ProgramProm, -1))); }},
        {"a programming the device did not answer",
         [&] { programmingFails(Fault::silence(Trigger::on(Operation::ProgramProm, 10))); }},
    };
    openOtherConfiguration();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deviceHolds(device);
        readBack();
        whenModal([](TForm&) {
            Form9->FlatEdit3->userType("CAD");
            Form9->SpeedButton2->userClick();
        });
        Form1->POS1->Click();
        c.betweenChangeAndSave();
        saveAs("cad");
        const Bytes saved = readBytes(folder / "cad.bin");
        ASSERT_EQ(saved.size(), std::size_t(IMAGE_FILE_SIZE));
        EXPECT_EQ(std::string(saved.begin() + IMG_CURRENCY_CODE, saved.begin() + IMG_CURRENCY_CODE + 3),
                  "CAD");

        open("other.vkm");
        open("cad.vkm");
        String shown;
        whenModal([&](TForm&) {
            shown = Form9->FlatEdit3->Text;
            Form9->SpeedButton1->userClick();
        });
        Form1->POS1->Click();
        EXPECT_EQ(shown, "CAD");
        deviceHolds(device);
        program();
        EXPECT_EQ(sim().deviceImage(), changed);
        EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    }
}

// Where each field of the device image lies, written out as the device has it rather than
// through the program's constants, which the other fixtures share with the program: a constant
// one byte off reads or writes a neighbour here, and every neighbour holds a value of its own.
// Each field goes through opening a configuration, a read-back, a save and programming.
TEST_F(DeviceSession, TheImageFieldsLieWhereTheDeviceHasThem) {
    using U = std::uint8_t;
    auto entry = [](int field, int d) {
        const zrf& c = config;
        return Bytes{
            U(c.storeLength[field][d]),
            U(c.storeConversion[field][d]),
            U(c.storeOffset[field][d]),
            U(c.storeEnabled[field][d] == 1 ? c.storeVarType[field][d] : c.storeVarType[field][d] + 128),
            U(c.storeRow[field][d]),
            U(c.storeColumn[field][d])};
    };
    const struct Field {
        const char* what;
        int offset;
        Bytes held;                   // in the device and in the image file opened
        bool opened;                  // taken from the image file on opening (the text file has the rest)
        std::function<Bytes()> taken; // the program's view of the field; none: nothing takes it
        Bytes saved;                  // in the image file saved after the edits below
        Bytes programmed;             // in the device programmed after them
    } fields[] = {
        {"data output",
         0x1b00,
         {1, '7', 0x5A, 0xA5},
         false,
         [] {
             return Bytes{U(config.imageOutInterface), U(config.imageOutBaudChar), U(config.imageOutExtraA),
                          U(config.imageOutExtraB)};
         },
         {1, '7', 0x5A, 0xA5},
         {0, '3', 0x12, 0x34}},
        {"data sets present",
         0x1b30,
         {1, 0, 1, 1},
         true,
         [] { return Bytes(config.dataSetEnabled, config.dataSetEnabled + 4); },
         {1, 0, 1, 1},
         {1, 0, 1, 1}},
        {"network mask mark",
         0x1b38,
         {150},
         true,
         [] { return Bytes{U(Form8->Label3->Visible ? 150 : 0)}; },
         {150},
         {150}},
        {"network mask",
         0x1b39,
         {255, 255, 248, 0},
         false,
         [] { return Bytes(config.deviceNetmask, config.deviceNetmask + 4); },
         {255, 255, 248, 0},
         {255, 255, 255, 192}},
        {"variant", 0x1bb0, {136}, true, [] { return Bytes{U(atmVariant == 1 ? 136 : 0)}; }, {136}, {136}},
        {"ATM Extended",
         0x1bb1,
         {119},
         true,
         [] { return Bytes{U(Form9->SpeedButton3->Enabled ? 119 : 0)}; },
         {119},
         {119}},
        {"ATM positions",
         0x1bb2,
         {41, 52, 63, 74},
         true,
         [] { return Bytes(atmPositions, atmPositions + 4); },
         {45, 56, 67, 78},
         {45, 56, 67, 78}},
        {"currency code",
         0x1bc0,
         {'C', 'H', 'F'},
         true,
         [] { return Bytes(currencyCode, currencyCode + 3); },
         {'C', 'A', 'D'},
         {'C', 'A', 'D'}},
        {"data set 0, field 1",
         0x1c52,
         {6, 2, 17, 0x81, 3, 5},
         false,
         [entry] { return entry(0, 0); },
         {6, 2, 17, 0x81, 3, 5},
         {9, 2, 17, 1, 3, 5}},
        {"data set 3, field 16",
         0x1fca,
         {12, 4, 200, 0, 16, 29},
         false,
         [entry] { return entry(15, 3); },
         {12, 4, 200, 0, 16, 29},
         {7, 4, 200, 128, 16, 29}},
        {"extended POS start definition",
         0x3e00,
         {5, 'S', 'T', 'A', 'R', 'T'},
         false,
         [] {
             Bytes b{U(config.posExtStartLength)};
             for (char c : config.posExtStartText.substr(0, 5)) b.push_back(U(c));
             return b;
         },
         {5, 'S', 'T', 'A', 'R', 'T'},
         {5, 'B', 'E', 'G', 'I', 'N'}},
        // The flag at 0x3e1f, between neighbours that are not 1: a flag looked for a byte off
        // leaves the section above alone.
        {"extended POS flag", 0x3e1e, {0, 1, 0}, false, nullptr, {0, 1, 0}, {0, 1, 0}},
    };
    auto at = [](const Bytes& bytes, const Field& f) {
        return Bytes(bytes.begin() + f.offset, bytes.begin() + f.offset + std::ptrdiff_t(f.held.size()));
    };

    // Nothing but these fields is placed in the image: every other byte is the device's own.
    DeviceMemories device = memoriesOf(deviceCases[1], 6);
    for (std::size_t k = 0; k < device.image.size(); ++k) device.image[k] = noiseAt(k, 6);
    for (const Field& f : fields) std::copy(f.held.begin(), f.held.end(), device.image.begin() + f.offset);

    // Opened from a configuration whose image file holds them.
    writeBytes(folder / "layout.bin", device.image + device.setup);
    {
        std::ostringstream text;
        writeConfigText(text, "layout.bin", ScreenCaptions{});
        writeText(folder / "layout.vkm", text.str());
    }
    open("layout.vkm");
    ASSERT_EQ(imageLoaded, 1);
    for (const Field& f : fields)
        if (f.opened) {
            EXPECT_EQ(f.taken(), f.held) << f.what << ", opened";
        }

    deviceHolds(device);
    readBack();
    for (const Field& f : fields)
        if (f.taken) {
            EXPECT_EQ(f.taken(), f.held) << f.what << ", read back";
        }

    // The edits: the settings windows for the ATM fields, the model for the rest.
    config.imageOutInterface = 0, config.imageOutBaudChar = '3';
    config.imageOutExtraA = 0x12, config.imageOutExtraB = 0x34;
    const int mask[4] = {255, 255, 255, 192};
    std::copy_n(mask, 4, config.deviceNetmask);
    whenModal([](TForm&) {
        Form9->FlatEdit3->userType("CAD");
        whenModal([](TForm&) {
            Form17->Edit1->userType("45");
            Form17->Edit2->userType("56");
            Form17->Edit3->userType("67");
            Form17->Edit4->userType("78");
            Form17->SpeedButton2->userClick();
        });
        Form9->SpeedButton3->userClick();
        Form9->SpeedButton2->userClick();
    });
    Form1->POS1->Click();
    ASSERT_EQ(Form1->currentDataSet(), 0);
    config.fieldLength[0] = 9, config.fieldVarType[0] = 1, config.fieldEnabled[0] = 1;
    config.storeLength[15][3] = 7, config.storeEnabled[15][3] = 0;
    config.posExtStartText = "BEGIN", config.posExtStartLength = 5;

    saveAs("saved");
    const Bytes saved = readBytes(folder / "saved.bin");
    ASSERT_EQ(saved.size(), std::size_t(IMAGE_FILE_SIZE));
    for (const Field& f : fields) EXPECT_EQ(at(saved, f), f.saved) << f.what << ", saved";

    program();
    for (const Field& f : fields)
        EXPECT_EQ(at(sim().deviceImage(), f), f.programmed) << f.what << ", programmed";

    readBack();
    for (const Field& f : fields)
        if (f.taken) {
            EXPECT_EQ(f.taken(), f.programmed) << f.what << ", read back after programming";
        }
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRoundTrip, ::testing::ValuesIn(deviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

} // namespace
