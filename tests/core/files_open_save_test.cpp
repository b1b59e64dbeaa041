// Saving and opening a configuration through the menu: both files byte for byte, the model and
// the screen after a round trip, the names on disk, line 1, and saves that cannot complete.
#include "tests/support/files_fixture.h"

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using FilesOpenSave = FilesTest;

// --- the model as a comparable whole ---

struct Snapshot {
    // A copy of config taken when the snapshot is made; differences compares its members by name
    // and leaves out the image file's name.
    zrf model;
    // The globals the files carry besides config; each array's size is the byte count snapshot
    // copies into it, so same can compare them element by element.
    std::uint8_t pos[7], dataOut[16], network[14], module, keepAlive, dhcp, gw[4];
    // One caption per screen cell, index k matching Form1->cells[k].
    ScreenCaptions captions;
    // One tag per screen cell, index k matching Form1->cells[k].
    std::array<int, CELL_COUNT> tags;
    // The Tag of SpeedButton1, which the tests read as the data set on screen, as
    // makeConfiguration's asserts after each button click show.
    int dataSet;
};

// Gathers config, the loose globals and the whole screen into one value, so a round trip can be
// checked by comparing two snapshots with differences.
Snapshot snapshot() {
    // Aggregate initialisation follows the member order of Snapshot; the empty braces stand for
    // the arrays that the memcpy calls below fill, and the final value is dataSet.
    Snapshot s{
        config, {}, {}, {}, moduleNumber, keepAliveMinutes, prefixDhcp, {}, {}, {}, Form1->SpeedButton1->Tag};
    // The byte counts equal the array extents declared in Snapshot; a larger count would write
    // past the member, and a smaller one would leave bytes of the braced zero value.
    std::memcpy(s.pos, posSettings, 7);
    std::memcpy(s.dataOut, dataOutputGroup, 16);
    std::memcpy(s.network, networkRecord, 14);
    std::memcpy(s.gw, gateway, 4);
    // Each cell contributes both its caption and its tag, so a cell whose text or field assignment
    // is lost shows up under captions or tags.
    for (int k = 0; k < CELL_COUNT; ++k) {
        s.captions[std::size_t(k)] = Form1->cells[k]->Caption;
        s.tags[std::size_t(k)] = Form1->cells[k]->Tag;
    }
    return s;
}

// Recurses through every array dimension, so nested arrays such as storeEnabled[i][d] are compared
// value by value; a plain == on two C arrays would compare their addresses, not their contents.
template <class T> bool same(const T& a, const T& b) {
    if constexpr (std::is_array_v<T>) {
        for (std::size_t i = 0; i < std::extent_v<T>; ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    } else {
        return a == b;
    }
}

// The names of the members that differ; the image file's name is not compared (it is the name
// of whichever image was opened last).
std::vector<std::string> differences(const Snapshot& a, const Snapshot& b) {
    // Holds the names of the members that differ, in the order they are checked below; an empty
    // result means the two snapshots agree on everything compared.
    std::vector<std::string> out;
// #m turns the member's name into the string that is reported; this first form reaches into the
// two copies of config.
#define COMPARE(m)                                                                                           \
    if (!same(a.model.m, b.model.m)) out.push_back(#m);
    COMPARE(fieldEnabled)
    COMPARE(fieldPlaced)
    COMPARE(fieldLength) COMPARE(fieldOffset) COMPARE(fieldConversion) COMPARE(fieldVarType) COMPARE(
        fieldColumn) COMPARE(fieldRow) COMPARE(fieldStartCell) COMPARE(fieldDescription) COMPARE(storeEnabled)
        COMPARE(storePlaced) COMPARE(storeLength) COMPARE(storeOffset) COMPARE(storeConversion)
            COMPARE(storeVarType) COMPARE(storeColumn) COMPARE(storeRow) COMPARE(storeStartCell)
                COMPARE(storeDescription) COMPARE(dataSetEnabled) COMPARE(cellMap) COMPARE(autoDstOff)
                    COMPARE(holdTimeData) COMPARE(holdTimeRelay) COMPARE(deviceHandshake)
                        COMPARE(deviceDataFormat) COMPARE(deviceBaudIndex) COMPARE(deviceIp)
                            COMPARE(deviceNetmask) COMPARE(devicePort) COMPARE(reservedA) COMPARE(reservedB)
                                COMPARE(imageOutInterface) COMPARE(imageOutBaudChar) COMPARE(imageOutExtraA)
                                    COMPARE(imageOutExtraB) COMPARE(posExtLimit40) COMPARE(posExtStartLength)
                                        COMPARE(posExtStartText) COMPARE(posExtShowHeader)
                                            COMPARE(posExtEndLength) COMPARE(posExtEndText)
                                                COMPARE(posExtKeywordLength) COMPARE(posExtKeyword)
                                                    COMPARE(posExtKeywordAction) COMPARE(posExtBlankMax)
                                                        COMPARE(posExtBlankMode)
#undef COMPARE
#define COMPARE(m)                                                                                           \
    if (!same(a.m, b.m)) out.push_back(#m);
                                                            COMPARE(pos) COMPARE(dataOut) COMPARE(network)
                                                                COMPARE(module) COMPARE(keepAlive)
                                                                    COMPARE(dhcp) COMPARE(gw)
                                                                        COMPARE(captions) COMPARE(tags)
                                                                            COMPARE(dataSet)
#undef COMPARE
                                                                                return out;
}

// Every member the files carry gets another value, as if another configuration had been open.
void scramble() {
    // The flag members are flipped with ^= 1 and the counts are shifted by a fixed amount, so each
    // of them ends up differing from whatever value was saved.
    for (int i = 0; i < FIELD_COUNT; ++i) {
        config.fieldEnabled[i] ^= 1;
        config.fieldPlaced[i] ^= 1;
        config.fieldLength[i] += 3;
        config.fieldColumn[i] += 1;
        config.fieldRow[i] += 1;
        config.fieldStartCell[i] += 7;
        // The store arrays are indexed by field and then by data set, so every field in every data
        // set is changed.
        for (int d = 0; d < DATA_SET_COUNT; ++d) {
            config.storeEnabled[i][d] ^= 1;
            config.storePlaced[i][d] ^= 1;
            config.storeLength[i][d] += 2;
            config.storeColumn[i][d] += 1;
            config.storeRow[i][d] += 1;
            config.storeStartCell[i][d] += 5;
        }
    }
    // Members set to a constant show a missed restore only when the saved value differs from that
    // constant; makeConfiguration's values differ from them.
    for (auto& set : config.storeDescription)
        for (auto& d : set) d = "alt";
    for (auto& d : config.fieldDescription) d = "alt";
    for (auto& cell : config.cellMap)
        for (auto& n : cell) n = 3;
    config.autoDstOff ^= 1;
    config.holdTimeData = config.holdTimeRelay = 99;
    // A chained assignment sets all three members to 0.
    config.deviceHandshake = config.deviceDataFormat = config.deviceBaudIndex = 0;
    for (auto& o : config.deviceIp) o = 1;
    for (auto& o : config.deviceNetmask) o = 1;
    config.devicePort = config.reservedA = config.reservedB = 1;
    config.imageOutInterface = config.imageOutBaudChar = config.imageOutExtraA = config.imageOutExtraB = 1;
    config.posExtLimit40 = config.posExtShowHeader = config.posExtBlankMax = config.posExtBlankMode = 9;
    config.posExtStartText = config.posExtEndText = "alt";
    config.posExtStartLength = config.posExtEndLength = 3;
    for (auto& k : config.posExtKeyword) k = "alt";
    for (auto& n : config.posExtKeywordLength) n = 3;
    for (auto& n : config.posExtKeywordAction) n = 3;
    // memset fills every byte with 1; the counts match the array sizes that snapshot copies.
    std::memset(posSettings, 1, 7);
    std::memset(dataOutputGroup, 1, 16);
    std::memset(networkRecord, 1, 14);
    moduleNumber = keepAliveMinutes = prefixDhcp = 1;
    std::memset(gateway, 1, 4);
    // Every cell gets the same caption and tag, so a cell that open leaves untouched differs from
    // its saved state.
    for (TPanel* cell : Form1->cells) {
        cell->Caption = "?";
        cell->Tag = 2;
    }
}

// --- a configuration made with the program ---

ImageBuilder deviceImageFixture() {
    // Builds the image bytes that makeConfiguration loads;
    // AConfigurationRoundTripsThroughBothFiles also calls it again to compute the expected image
    // file.
    ImageBuilder image;
    image.noise(42);
    // Marks which data sets the image holds; as LineOneFindsTheImageWhereverItWasNamed shows with
    // {0,0,0,1}, this decides which data sets are enabled after loading, here sets 0 and 2.
    image.present({1, 0, 1, 0});
    image.entry(0, 0, 5, 1, 3, 0, 0, 0);    // text, to be placed on the screen
    image.entry(0, 1, 2, 0, 7, 0x85, 0, 0); // "Tag", disabled
    image.entry(0, 2, 8, 2, 11, 2, 3, 10);  // "DD/MM/YY"
    image.entry(0, 3, 4, 4, 0, 0x80, 0, 0); // text, disabled
    image.entry(2, 0, 6, 3, 1, 0, 0, 0);    // data set 2: text
    image.entry(2, 5, 3, 0, 2, 1, 0, 0);    // "Datenzähler"
    // Setup bytes of the image; the keep-alive and module number values set here are the two that
    // the saved image file holds as zero.
    image.setup(SETUP_AUTO_DST_OFF) = 1;
    image.setup(SETUP_HANDSHAKE) = 1;
    image.setup(SETUP_HOLD_TIME_DATA) = 7;
    image.setup(SETUP_HOLD_TIME_RELAY) = 9;
    image.setup(SETUP_DATA_FORMAT) = 2;
    image.setup(SETUP_BAUD_INDEX) = 8;
    image.setup(SETUP_DATE_COLUMN) = 30;
    image.setup(SETUP_DATE_ROW) = 1;
    image.setup(SETUP_TIME_COLUMN) = 30;
    image.setup(SETUP_TIME_ROW) = 2;
    image.setup(SETUP_KEEP_ALIVE) = 15;
    image.setup(SETUP_MODULE_NUMBER) = 4;
    image.image(IMG_NETMASK_MARK) = 150;
    const std::uint8_t mask[] = {255, 255, 255, 0};
    std::copy_n(mask, 4, &image.image(IMG_NETMASK));
    image.image(IMG_VARIANT) = 0;
    image.image(EXTENDED_POS_FLAG) = 1;
    // Returned by value, so each caller gets its own copy of the builder and its bytes.
    return image;
}

// Builds a configuration as a user would: the image of a configuration, fields switched on and
// placed, text typed on the screen, descriptions, and settings that only the text file carries.
void makeConfiguration(const fs::path& folder) {
    // The image is written into the folder and named through chosenDirectory, with its trailing
    // slash, and imageFileName, which is how loadImageFile finds it.
    deviceImageFixture().write(folder / "src.bin");
    chosenDirectory = platform::ansiPath(folder.string()) + "/";
    config.imageFileName = "src.bin";
    Form1->loadImageFile();
    // An ASSERT here returns only from this helper, so a test calling it goes on from its next
    // line.
    ASSERT_EQ(imageLoaded, 1);

    // Data set 2: a description, and the text field's cells.
    Form1->SpeedButton3->Click();
    // The third button shows data set 2.
    ASSERT_EQ(Form1->SpeedButton1->Tag, 2);
    config.fieldDescription[0] = "Menge";
    // Clearing the box first makes the next line a change from false to true, whatever the box
    // held before.
    Form1->fieldCheckBoxes[0]->Checked = false;
    Form1->fieldCheckBoxes[0]->Checked = true;
    // Returns to data set 0, as the assert below checks; the data set 2 description set above was
    // entered before this switch.
    Form1->SpeedButton1->Click();
    ASSERT_EQ(Form1->SpeedButton1->Tag, 0);

    // Data set 0: field 1 on (placed automatically), field 4 disabled with its own cells.
    config.fieldDescription[0] = "Betrag \xE4\xF6\xFC";
    config.fieldDescription[3] = "Summe";
    config.fieldLength[3] = 3;
    // Three cells, matching the length of 3 set for field index 3, carry tag 4, which is the
    // field's one-based number as the comment above counts it.
    for (int k = 200; k < 203; ++k) Form1->cells[k]->Tag = 4;
    const char* text = "Kasse 1 & Gr\xFC\xDF"
                       "e \xB0\x80 Ende";
    for (int k = 0; text[k]; ++k)
        Form1->cells[80 + k]->Caption = text[k] == '&' ? String("&&") : String(1, text[k]);
    // Cell 639 is the last column of line index 16 at 40 cells per line, so a caption far from the
    // others is also saved and read back.
    Form1->cells[639]->Caption = "Z";
    Form1->FlatCheckBox17->Checked = true;
    Form1->FlatCheckBox18->Checked = true;

    config.deviceIp[0] = 192, config.deviceIp[1] = 168, config.deviceIp[2] = 1, config.deviceIp[3] = 20;
    config.devicePort = 4712;
    // A negative value checks that the sign survives the text file.
    config.reservedA = -4;
    config.reservedB = 77;
    config.imageOutInterface = 1;
    config.imageOutBaudChar = '8';
    config.imageOutExtraA = 200;
    config.imageOutExtraB = 3;
    const std::uint8_t pos[7] = {12, 3, 4, 1, 2, 5, 6};
    std::memcpy(posSettings, pos, 7);
    config.posExtLimit40 = 1;
    config.posExtStartText = "<ESC>~";
    config.posExtStartLength = 6;
    config.posExtShowHeader = 1;
    config.posExtEndText = "SUMME";
    config.posExtEndLength = 5;
    config.posExtKeyword[0] = "MwSt";
    config.posExtKeywordLength[0] = 4;
    config.posExtKeywordAction[0] = 5;
    config.posExtKeyword[9] = "Storno \xC4";
    config.posExtKeywordLength[9] = 8;
    config.posExtKeywordAction[9] = 7;
    config.posExtBlankMax = 20;
    config.posExtBlankMode = 1;
    // k * 13 stays within a byte for every k below 16, the largest being 195.
    for (int k = 0; k < 16; ++k) dataOutputGroup[k] = std::uint8_t(k * 13);
    // The values run down from 250 to 237.
    for (int k = 0; k < 14; ++k) networkRecord[k] = std::uint8_t(250 - k);
    moduleNumber = 21;
    keepAliveMinutes = 5;
    prefixDhcp = 0x98;
    const std::uint8_t gw[4] = {192, 168, 1, 1};
    std::memcpy(gateway, gw, 4);
}

std::vector<std::string> withoutFirstLine(std::vector<std::string> lines) {
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

// Checks the complete cycle: save both files, compare them byte for byte, scramble the state, open
// the files again and compare everything, then save again.
TEST_F(FilesOpenSave, AConfigurationRoundTripsThroughBothFiles) {
    makeConfiguration(folder);
    // A chosen name without an extension gets both extensions.
    saveAs(inFolder("plan"));
    // Each message becomes its own failure so that its text appears in the output.
    for (const auto& m : recorder().messages) ADD_FAILURE() << m.text;
    ASSERT_TRUE(fs::exists(folder / "plan.vkm"));
    ASSERT_TRUE(fs::exists(folder / "plan.bin"));
    EXPECT_TRUE(recorder().messages.empty());
    // The save dialog opens in startDirectory.
    EXPECT_EQ(recorder().fileDialogs.back().initialDir, String(startDirectory));
    const Snapshot saved = snapshot();

    // The image file is the loaded image, with keep-alive and module number cleared.
    Bytes image = deviceImageFixture().bytes;
    // The setup block follows the device image in the file, so its bytes sit at DEVICE_IMAGE_SIZE
    // plus their offset; keep-alive 15 and module number 4 from the fixture are expected as 0.
    image[DEVICE_IMAGE_SIZE + SETUP_KEEP_ALIVE] = 0;
    image[DEVICE_IMAGE_SIZE + SETUP_MODULE_NUMBER] = 0;
    EXPECT_EQ(readBytes(folder / "plan.bin"), image);
    const auto lines = readLines(folder / "plan.vkm");
    ASSERT_EQ(lines.size(), std::size_t(CONFIG_LINE_COUNT));
    EXPECT_EQ(lines[0], "plan.bin");
    // Line index 2 holds 40 empty cells, so 39 commas; the cells between cell 40 and cell 79 are
    // all empty.
    EXPECT_EQ(lines[2], ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,");
    // The stored "&&" takes one cell like every other character, and the non-ASCII bytes are
    // written as they are.
    EXPECT_EQ(lines[3], "K,a,s,s,e, ,1, ,&&, ,G,r,\xFC,\xDF,e, ,\xB0,\x80, ,E,n,d,e,,,,,,,,,,,,,,,,,");

    // Scrambling first means a member that open fails to restore keeps its scrambled value and is
    // reported by differences.
    scramble();
    open(inFolder("plan.vkm"));
    EXPECT_EQ(imageLoaded, 1);
    EXPECT_EQ(configName, "plan.vkm");
    EXPECT_EQ(config.imageFileName, "plan.bin");
    // Opening a file makes its folder the chosen directory, with a trailing separator.
    EXPECT_EQ(chosenDirectory, inFolder(""));
    const auto changed = differences(saved, snapshot());
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);

    // Saving the opened configuration again writes the same bytes.
    saveAs(inFolder("copy.vkm"));
    EXPECT_EQ(readBytes(folder / "copy.bin"), readBytes(folder / "plan.bin"));
    const auto copy = readLines(folder / "copy.vkm");
    EXPECT_EQ(copy[0], "copy.bin");
    EXPECT_EQ(withoutFirstLine(copy), withoutFirstLine(lines));
}

// Each case gives a name typed in the dialog and the two files expected beside each other in the
// folder.
TEST_F(FilesOpenSave, TheChosenNameGivesBothFilesBesideEachOther) {
    struct {
        const char* chosen;
        const char *text, *image;
    } cases[] = {
        {"plan", "plan.vkm", "plan.bin"},
        {"plan.cfg", "plan.cfg", "plan.bin"},
        {"abc", "abc.vkm", "abc.bin"},
        {"ab.c", "ab.c.vkm", "ab.c.bin"},
        {"hall.bin", "hall.vkm", "hall.bin"},
        {"Gr\xFC\xDF"
         "e",
         "Gr\xFC\xDF"
         "e.vkm",
         "Gr\xFC\xDF"
         "e.bin"},
    };
    // An image is loaded first because, as WithoutALoadedImageOnlyTheTextFileIsWritten shows, no
    // image file is written without one.
    ImageBuilder().write(folder / "src.bin");
    chosenDirectory = inFolder("");
    config.imageFileName = "src.bin";
    Form1->loadImageFile();
    for (const auto& c : cases) {
        saveAs(inFolder(c.chosen));
        // nativePath turns the name the program holds into the form on disk, which matters for the
        // case with non-ASCII characters.
        const fs::path text = fs::path(platform::nativePath(inFolder(c.text)));
        const fs::path image = fs::path(platform::nativePath(inFolder(c.image)));
        ASSERT_TRUE(fs::exists(text)) << c.chosen;
        // Each image file has the full IMAGE_FILE_SIZE, whatever name it was saved under.
        EXPECT_EQ(fs::file_size(image), std::uintmax_t(IMAGE_FILE_SIZE)) << c.chosen;
        EXPECT_EQ(readLines(text)[0], c.image);
        // imageSavePath holds the full path of the image written last.
        EXPECT_EQ(imageSavePath, inFolder(c.image));
        EXPECT_EQ(chosenDirectory, inFolder(""));
    }
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // The text file of "hall.bin" is a text file and opens with its image.
    open(inFolder("hall.vkm"));
    EXPECT_EQ(config.imageFileName, "hall.bin");
    EXPECT_EQ(imageLoaded, 1);
}

// Shows that a save copies what the screen shows into the store for data set 0 (Tag 0) before it
// asks for a name; the empty name stands for a cancelled dialog.
TEST_F(FilesOpenSave, SavingPutsTheWorkingViewIntoTheStoreEvenWhenCancelled) {
    Form1->SpeedButton1->Tag = 0;
    config.fieldLength[2] = 6;
    config.fieldDescription[2] = "neu";
    config.fieldLength[DATE_FIELD] = 8;
    Form1->cells[17]->Tag = 3;
    saveAs("");
    EXPECT_EQ(config.storeLength[2][0], 6);
    EXPECT_EQ(config.storeDescription[2][0], "neu");
    EXPECT_EQ(config.storeLength[DATE_FIELD][0], 8);
    // The tag 3 given to cell 17 reaches cellMap at data set index 0.
    EXPECT_EQ(config.cellMap[17][0], 3);
    // A cancelled save writes no file at all.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FilesOpenSave, LineOneFindsTheImageWhereverItWasNamed) {
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "elsewhere");
    ImageBuilder image;
    // Only data set 3 is present, so a successful load enables it and switches the view to it,
    // which the asserts in the loop check.
    image.present({0, 0, 0, 1});
    image.write(folder / "elsewhere" / "abs.bin");
    image.write(folder / "sub" / "rel.bin");
    image.write(folder / "win.bin");
    ScreenCaptions captions;
    struct {
        std::string line;
    } cases[] = {{(folder / "elsewhere" / "abs.bin").string()},
                 {"sub\\rel.bin"},
                 {"sub/rel.bin"},
                 {"C:\\Daten\\win.bin"}};
    for (const auto& c : cases) {
        std::ostringstream text;
        writeConfigText(text, c.line, captions);
        writeText(folder / "x.vkm", text.str());
        // Resetting both values makes each case show its own load.
        imageLoaded = 0;
        config.dataSetEnabled[3] = 0;
        open(inFolder("x.vkm"));
        EXPECT_EQ(imageLoaded, 1) << c.line;
        EXPECT_EQ(config.dataSetEnabled[3], 1) << c.line;
        EXPECT_EQ(Form1->SpeedButton1->Tag, 3) << c.line;
        EXPECT_TRUE(Form1->SpeedButton4->Down.get()) << c.line;
    }
    // A missing image: the text is read all the same, silently.
    std::ostringstream text;
    // 44 goes into the text and 3 into memory, so reading 44 back proves the text was read
    // although its image file is missing.
    config.holdTimeRelay = 44;
    writeConfigText(text, "gone.bin", captions);
    config.holdTimeRelay = 3;
    writeText(folder / "y.vkm", text.str());
    recorder().messages.clear();
    open(inFolder("y.vkm"));
    EXPECT_EQ(config.holdTimeRelay, 44);
    EXPECT_TRUE(recorder().messages.empty());
}

// Line ends are converted to CR LF on every line; the result must open to exactly the state that
// was saved.
TEST_F(FilesOpenSave, OpeningReadsLfAndCrLfFilesAndIgnoresWhatCannotBeOpened) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const Snapshot saved = snapshot();
    std::string crlf;
    for (std::uint8_t b : readBytes(folder / "plan.vkm"))
        crlf += b == '\n' ? std::string("\r\n") : std::string(1, char(b));
    writeText(folder / "dos.vkm", crlf);
    fs::copy_file(folder / "plan.bin", folder / "dos.bin");
    scramble();
    open(inFolder("dos.vkm"));
    const auto changed = differences(saved, snapshot());
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);

    // A cancelled dialog, a missing file and a folder change nothing.
    const Snapshot before = snapshot();
    const String name = configName;
    fs::create_directories(folder / "dir.vkm");
    // An empty String stands for a cancelled dialog; the other two are a file that does not exist
    // and a folder with a .vkm name.
    for (const String& path : {String(), inFolder("missing.vkm"), inFolder("dir.vkm")}) {
        // Set before each attempt so the assert shows that a failed open leaves this Tag alone;
        // the successful open at the end sets it to 0.
        Form1->Speichernunter1->Tag = 1;
        open(path);
        EXPECT_TRUE(differences(before, snapshot()).empty()) << path;
        EXPECT_EQ(configName, name);
        EXPECT_EQ(Form1->Speichernunter1->Tag, 1);
    }
    open(inFolder("plan.vkm"));
    EXPECT_EQ(Form1->Speichernunter1->Tag, 0);
}

// Every damaged file must open without crashing, leave the window usable, and let a later save
// write a complete text file.
TEST_F(FilesOpenSave, DamagedTextFilesAreReadWithoutHarm) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    // The text file is read twice, once for the data and once for the size; both reads give the
    // same bytes.
    const std::string good(reinterpret_cast<const char*>(readBytes(folder / "plan.vkm").data()),
                           readBytes(folder / "plan.vkm").size());
    std::string garbage;
    // 70000 bytes, each from 0 to 250, in a fixed order that repeats on every run.
    for (int k = 0; k < 70000; ++k) garbage += char((k * 7919) % 251);
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"line 1 only", "plan.bin\n"},
        {"cut inside the cell maps", good.substr(0, 3000)},
        {"cut inside the last line", good.substr(0, good.size() - 2)},
        {"overlong", good + good + std::string(100000, ',') + "\n"},
        {"garbage", garbage},
        {"garbage after line 1", "plan.bin\n" + garbage},
        {"numbers out of every range",
         [] {
             std::string t = "plan.bin\n";
             for (int l = 1; l < CONFIG_LINE_COUNT; ++l) {
                 for (int v = 0; v < 700; ++v)
                     t += (v ? "," : "") + std::string(v % 2 ? "-99999999999" : "2147483647");
                 t += "\n";
             }
             return t;
         }()},
    };
    for (const auto& c : cases) {
        writeText(folder / "bad.vkm", c.text);
        const String before = configName;
        open(inFolder("bad.vkm"));
        // An empty file is not taken (and says so); everything else is read as far as it goes.
        EXPECT_EQ(configName, c.text.empty() ? before : String("bad.vkm")) << c.what;
        // The window still works with whatever was read.
        for (TPanel* cell : Form1->cells)
            cell->userMouseDown(mbLeft, ssLeft, 3, 3), cell->userMouseUp(mbLeft, 0, 3, 3);
        Form1->SpeedButton1->Click();
        saveAs(inFolder("after"));
        // Whatever was read, the save writes the full CONFIG_LINE_COUNT lines.
        EXPECT_EQ(readLines(folder / "after.vkm").size(), std::size_t(CONFIG_LINE_COUNT)) << c.what;
    }
}

// A buffer that holds no loaded image never becomes an image file that would open as loaded
// and be programmed.
TEST_F(FilesOpenSave, WithoutALoadedImageOnlyTheTextFileIsWritten) {
    // Each case reaches a save with no image loaded in a different way, and prepare gets the
    // folder to put files into.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
    } cases[] = {
        {"nothing loaded since the start", [](const fs::path&) {}},
        {"an image file of the wrong size",
         [](const fs::path& folder) {
             // One byte short of IMAGE_FILE_SIZE, so loading must leave imageLoaded at 0, which
             // the assert after prepare checks.
             writeBytes(folder / "short.bin", Bytes(IMAGE_FILE_SIZE - 1, 0x11));
             chosenDirectory = platform::ansiPath(folder.string()) + "/";
             config.imageFileName = "short.bin";
             Form1->loadImageFile();
         }},
        {"an older image file of that name beside it",
         [](const fs::path& folder) { writeBytes(folder / "plan.bin", Bytes(IMAGE_FILE_SIZE, 0x22)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty folder, so files from earlier cases cannot count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        imageLoaded = 0;
        c.prepare(folder);
        ASSERT_EQ(imageLoaded, 0);
        // Only the third case has a plan.bin before the save; the check below expects the same
        // after it.
        const bool olderImage = fs::exists(folder / "plan.bin");
        config.holdTimeRelay = 61;
        recorder().messages.clear();
        saveAs(inFolder("plan"));
        EXPECT_TRUE(recorder().messages.empty());
        const auto lines = readLines(folder / "plan.vkm");
        ASSERT_EQ(lines.size(), std::size_t(CONFIG_LINE_COUNT));
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(fs::exists(folder / "plan.bin"), olderImage);
        if (olderImage) {
            EXPECT_EQ(readBytes(folder / "plan.bin"), Bytes(IMAGE_FILE_SIZE, 0x22));
        }

        config.holdTimeRelay = 3;
        open(inFolder("plan.vkm"));
        EXPECT_EQ(imageLoaded, 0);
        // The text file's settings are read although no image is loaded.
        EXPECT_EQ(config.holdTimeRelay, 61);
    }
}

// A save replaces exactly the files it names: no other file of the folder is touched, whatever
// its name, and a configuration reached through symbolic links is replaced where the links lead.
TEST_F(FilesOpenSave, SavingTouchesNoOtherFileAndKeepsSymbolicLinks) {
    // The three names look like temporary names a save might use; they hold unrelated text and
    // must come through the save unchanged.
    makeConfiguration(folder);
    const std::string unrelated = "belongs to someone else";
    for (const char* name : {"plan.vkm.tmp", "plan.bin.tmp", ".plan.vkm.tmp"})
        writeText(folder / name, unrelated);
    saveAs(inFolder("plan"));
    for (const char* name : {"plan.vkm.tmp", "plan.bin.tmp", ".plan.vkm.tmp"}) {
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_EQ(readLines(folder / name), std::vector<std::string>{unrelated}) << name;
    }
    const Bytes text = readBytes(folder / "plan.vkm"), image = readBytes(folder / "plan.bin");

    const fs::path store = folder / "store";
    struct Case {
        const char* what;
        // Relative link targets are resolved from the link's own folder.
        fs::path textLink, imageLink; // as the links hold them
        fs::path textFile, imageFile; // where they lead
    } cases[] = {
        {"relative links into another folder", "store/a.vkm", "store/a.bin", store / "a.vkm",
         store / "a.bin"},
        {"absolute links", store / "b.vkm", store / "b.bin", store / "b.vkm", store / "b.bin"},
        {"links to links", "c.vkm", "c.bin", store / "d.vkm", store / "d.bin"},
        {"links to files not there yet", store / "new.vkm", store / "new.bin", store / "new.vkm",
         store / "new.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(store);
        fs::create_directories(store);
        // fs::remove returns false, without an error, for a name that does not exist, as on the
        // first pass.
        for (const char* name : {"link.vkm", "link.bin"}) fs::remove(folder / name);
        fs::create_symlink(c.textLink, folder / "link.vkm");
        fs::create_symlink(c.imageLink, folder / "link.bin");
        if (c.textLink == "c.vkm") {
            fs::create_symlink("store/d.vkm", folder / "c.vkm");
            fs::create_symlink(store / "d.bin", folder / "c.bin");
        }
        // In the new.vkm case the links are left dangling, and the save must create the files
        // where they point.
        if (c.textLink.filename() != "new.vkm") {
            writeText(c.textFile, "old");
            writeText(c.imageFile, "old");
        }
        saveAs(inFolder("link"));
        EXPECT_TRUE(recorder().messages.empty());
        EXPECT_TRUE(fs::is_symlink(folder / "link.vkm"));
        EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
        // The save writes through the link; the link itself is kept with its own target.
        EXPECT_EQ(fs::read_symlink(folder / "link.vkm"), c.textLink);
        EXPECT_EQ(fs::read_symlink(folder / "link.bin"), c.imageLink);
        const auto lines = readLines(c.textFile);
        ASSERT_EQ(lines.size(), std::size_t(CONFIG_LINE_COUNT));
        EXPECT_EQ(lines[0], "link.bin");
        EXPECT_EQ(withoutFirstLine(lines), withoutFirstLine(readLines(folder / "plan.vkm")));
        EXPECT_EQ(readBytes(c.imageFile), image);
        if (c.textLink == "c.vkm") {
            EXPECT_TRUE(fs::is_symlink(folder / "c.vkm"));
            EXPECT_TRUE(fs::is_symlink(folder / "c.bin"));
        }
        // No temporary file is left, and the unrelated ones are all there is of that kind.
        for (const fs::path& dir : {folder, store})
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().extension() == ".tmp") {
                    EXPECT_TRUE(dir == folder &&
                                readLines(entry.path()) == std::vector<std::string>{unrelated})
                        << entry.path();
                }
    }
    // The saves through the links leave plan.vkm as it was.
    EXPECT_EQ(readBytes(folder / "plan.vkm"), text);
    for (const auto& m : recorder().messages) ADD_FAILURE() << m.text;
}

// A file that is no whole configuration: the user is told, after the open, how much of it was
// read; an empty file is not taken at all.
TEST_F(FilesOpenSave, AFileThatEndsEarlyIsReportedAfterTheOpen) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const Bytes saved = readBytes(folder / "plan.vkm");
    const std::string good(saved.begin(), saved.end());
    std::string crOnly = good;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    // Moves end past each of the first n newlines, so the result is the first n whole lines; it is
    // only called with n no greater than the number of lines.
    const auto firstLines = [&](int n) {
        std::size_t end = 0;
        for (int k = 0; k < n; ++k) end = good.find('\n', end) + 1;
        return good.substr(0, end);
    };
    struct Case {
        const char* what;
        std::string text;
        // The number the message must report, in the form "nach Zeile N von 177".
        int linesRead; // -1: nothing taken, 177: no message
    } cases[] = {
        {"empty", "", -1},
        {"line 1 only", "plan.bin\n", 1},
        {"line 1 without its line end", "plan.bin", 1},
        {"CR-only line ends", crOnly, 1},
        {"cut inside the first cell map", firstLines(18) + "0,1", 19},
        {"cut after the data sets", firstLines(121), 121},
        {"complete", good, CONFIG_LINE_COUNT},
        {"complete, the last line without its line end", good.substr(0, good.size() - 1), CONFIG_LINE_COUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(folder / "bad.vkm", c.text);
        // Opening plan.vkm first gives configName a known value, which the empty case must keep.
        open(inFolder("plan.vkm"));
        ASSERT_EQ(configName, "plan.vkm");
        String nameWhenTold;
        recorder().messages.clear();
        // Catches configName at the moment the message appears, to prove the name was already
        // taken.
        recorder().onMessage = [&](const platform::testing::MessageRecord&) { nameWhenTold = configName; };
        open(inFolder("bad.vkm"));
        recorder().onMessage = nullptr;
        const auto& messages = recorder().messages;
        // A complete file, with or without its final line end, gives no message.
        if (c.linesRead == CONFIG_LINE_COUNT) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(configName, "bad.vkm");
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, mtWarning);
        EXPECT_NE(messages[0].text.find(inFolder("bad.vkm")), String::npos) << messages[0].text;
        if (c.linesRead < 0) {
            EXPECT_EQ(configName, "plan.vkm");
            EXPECT_NE(messages[0].text.find("leer"), String::npos) << messages[0].text;
        } else {
            EXPECT_EQ(configName, "bad.vkm");
            EXPECT_EQ(nameWhenTold, "bad.vkm"); // told after the open, with the file's name shown
            EXPECT_NE(messages[0].text.find("nach Zeile " + std::to_string(c.linesRead) + " von 177"),
                      String::npos)
                << messages[0].text;
        }
    }
}

// --- saves that cannot complete leave the old files whole ---

struct OldPair {
    Bytes text, image;
};

// Reads the current plan.vkm and plan.bin, so a failed save can later be compared against them.
OldPair savedPair(const fs::path& folder) {
    return {readBytes(folder / "plan.vkm"), readBytes(folder / "plan.bin")};
}

// Both old files must be byte for byte as before, and no temporary file may be left in the folder.
void expectUnchanged(const fs::path& folder, const OldPair& old) {
    EXPECT_EQ(readBytes(folder / "plan.vkm"), old.text);
    EXPECT_EQ(readBytes(folder / "plan.bin"), old.image);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Each failed save must leave both old files whole and report one error; a later save with no
// limit must then succeed.
TEST_F(FilesOpenSave, AFullDiskLeavesTheOldFilesWhole) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const OldPair old = savedPair(folder);
    // The old text is over 4000 bytes, so a limit of 1000 falls inside the very first write.
    ASSERT_GT(old.text.size(), 4000u);
    // The new text file is longer; the image file is always 16512 bytes.
    config.posExtStartText = std::string(2000, 'x');

    // A file size limit fails the writes as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    // The three limits fall at different points of the two writes; the last lets all but the final
    // byte of the image file through.
    for (rlim_t limit : {rlim_t(1000), rlim_t(old.text.size() + 1000), rlim_t(IMAGE_FILE_SIZE - 1)}) {
        recorder().messages.clear();
        rlimit small = original;
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        saveAs(inFolder("plan"));
        // The original limit is restored before the checks, which read and list files.
        setrlimit(RLIMIT_FSIZE, &original);
        expectUnchanged(folder, old);
        ASSERT_EQ(recorder().messages.size(), 1u) << limit;
        EXPECT_EQ(recorder().messages[0].type, mtError);
    }
    saveAs(inFolder("plan"));
    EXPECT_NE(readBytes(folder / "plan.vkm"), old.text);
}

// A save replaces the contents, not what the user set on the files: their permission bits, and
// their group where the user may set it (root may set any). Set-id bits stay behind: the saver's
// new file must not run as the old file's owner (root may make the files someone else's).
TEST_F(FilesOpenSave, ReplacedFilesKeepTheirModeAndGroup) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const bool root = geteuid() == 0;
    // As root, the files get another user and group; otherwise the group is the current one and
    // the owner stays, since chown is passed uid_t(-1).
    const gid_t group = root ? gid_t(65534) : getegid();
    for (const char* name : {"plan.vkm", "plan.bin"}) {
        ASSERT_EQ(chown((folder / name).c_str(), root ? uid_t(65534) : uid_t(-1), group), 0) << name;
        ASSERT_EQ(chmod((folder / name).c_str(), 06640), 0) << name;
    }
    config.holdTimeRelay = 55;
    saveAs(inFolder("plan"));
    EXPECT_TRUE(recorder().messages.empty());
    // Line index 123 holds holdTimeRelay, so "55" shows the second save really replaced the text.
    EXPECT_EQ(readLines(folder / "plan.vkm")[123], "55");
    for (const char* name : {"plan.vkm", "plan.bin"}) {
        struct stat status {};
        ASSERT_EQ(stat((folder / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
        EXPECT_EQ(status.st_uid, geteuid()) << name;
        EXPECT_EQ(status.st_gid, group) << name;
    }
    // A file saved for the first time gets the usual mode.
    saveAs(inFolder("fresh"));
    // umask can only be read by setting it, so it is set to 0 and then put back; for example, a
    // mask of 022 gives an expected mode of 0644.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat((folder / "fresh.vkm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
}

// The image file is written before the text file takes its place: when only that last step
// fails, the message says which file is new and which was not saved.
TEST_F(FilesOpenSave, WhenOnlyTheTextFileFailsTheMessageSaysTheImageWasWritten) {
    // The image file is written first; only the text step then fails, so the message must say that
    // the image is new and the text was not saved.
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const Bytes image = readBytes(folder / "plan.bin");
    writeText(folder / "plan.bin", "old");
    fs::remove(folder / "plan.vkm");
    // A folder in the text file's place takes the written file in its name no more.
    fs::create_directories(folder / "plan.vkm" / "inside");
    config.holdTimeRelay = 55;
    saveAs(inFolder("plan"));
    ASSERT_EQ(recorder().messages.size(), 1u);
    EXPECT_EQ(recorder().messages[0].type, mtError);
    EXPECT_EQ(
        recorder().messages[0].text,
        "Die Datei " + inFolder("plan.vkm") +
            " konnte nicht gespeichert werden; eine vorhandene Datei dieses Namens ist unverändert. Die Datei "_cp +
            inFolder("plan.bin") + " wurde bereits neu geschrieben."_cp);
    // plan.bin held "old" before this save and now holds the newly written image.
    EXPECT_EQ(readBytes(folder / "plan.bin"), image);
    EXPECT_TRUE(fs::is_directory(folder / "plan.vkm" / "inside"));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// After the folder is made read-only, a save must fail with one error and leave both old files as
// they were.
TEST_F(FilesOpenSave, AReadOnlyFolderLeavesTheOldFilesWhole) {
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const OldPair old = savedPair(folder);
    config.holdTimeRelay = 55;
    // Root writes anywhere; checking as another user makes the folder's mode count.
    fs::permissions(folder.parent_path() / folder.filename(),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const bool root = geteuid() == 0;
    // For root, setfsuid makes file access checks use another user id, so the folder's mode
    // applies; it is set back to 0 straight after the save.
    if (root) setfsuid(65534);
    saveAs(inFolder("plan"));
    if (root) setfsuid(0);
    // The owner gets back full access, so the checks below and the fixture can work in the folder.
    fs::permissions(folder, fs::perms::owner_all);
    expectUnchanged(folder, old);
    ASSERT_EQ(recorder().messages.size(), 1u);
    EXPECT_EQ(recorder().messages[0].type, mtError);
}

// --- folders and names in any script ---

// A folder named in a script Windows-1252 lacks keeps its name from the dialog to the disk and
// back: the pair is saved there, opened again whole, and a message names the folder as it is.
TEST_F(FilesOpenSave, FoldersInAnyScriptSaveAndOpen) {
    makeConfiguration(folder);
    for (const char* name : {"Папка", "Φάκελος", "Łódź", "資料夾", "Ωmega ä€"}) {
        SCOPED_TRACE(name);
        const fs::path where = folder / name;
        fs::create_directories(where);
        // held is the folder's name as the program keeps it; the dialog hands it over in this form
        // and the program must reach the real folder through it.
        const String held = platform::ansiPath(where.string());
        recorder().messages.clear();
        saveAs(held + "/plan");
        // Messages are converted to UTF-8 so their text shows readably in the failure output.
        for (const auto& m : recorder().messages) ADD_FAILURE() << platform::cp1252ToUtf8(m.text);
        ASSERT_TRUE(fs::exists(where / "plan.vkm"));
        ASSERT_TRUE(fs::exists(where / "plan.bin"));
        EXPECT_EQ(readLines(where / "plan.vkm")[0], "plan.bin");
        const Snapshot saved = snapshot();

        scramble();
        open(held + "/plan.vkm");
        EXPECT_TRUE(recorder().messages.empty());
        EXPECT_EQ(imageLoaded, 1);
        // The chosen directory keeps the folder's name in the same held form, with a trailing
        // slash.
        EXPECT_EQ(chosenDirectory, held + "/");
        const auto changed = differences(saved, snapshot());
        EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);

        // A message names the folder in its own characters.
        writeText(where / "empty.vkm", "");
        open(held + "/empty.vkm");
        ASSERT_EQ(recorder().messages.size(), 1u);
        // The message must name the folder exactly as it is on disk once converted back to UTF-8.
        EXPECT_EQ(platform::cp1252ToUtf8(recorder().messages[0].text),
                  "Die Datei " + (where / "empty.vkm").string() + " ist leer. Es wurde nichts gelesen.");
    }
}

// Line 1 names the image file in Windows-1252: a name with a character the code page lacks is
// refused before anything is written, whatever the folder; the device gets such a name of an
// opened file with '?' for those characters.
TEST_F(FilesOpenSave, ANameWindows1252LacksIsRefusedAtTheSave) {
    // Each name has a character outside Windows-1252 and is tried in folder and in a subfolder
    // whose own name is outside it; every such save must write nothing.
    makeConfiguration(folder);
    saveAs(inFolder("plan"));
    const OldPair old = savedPair(folder);
    for (const char* name : {"план", "Ωmega.vkm", "Łódź.cfg", "計画.bin", "plan.Я"}) {
        SCOPED_TRACE(name);
        for (const fs::path& where : {folder, folder / "Папка"}) {
            fs::create_directories(where);
            std::vector<fs::path> before;
            // The listing is taken after the subfolder is created, so the subfolder itself counts
            // in before and after alike.
            for (const auto& entry : fs::recursive_directory_iterator(folder)) before.push_back(entry.path());
            recorder().messages.clear();
            const String chosen = platform::ansiPath((where / name).string());
            saveAs(chosen);
            ASSERT_EQ(recorder().messages.size(), 1u);
            EXPECT_EQ(recorder().messages[0].type, mtError);
            EXPECT_EQ(
                platform::cp1252ToUtf8(recorder().messages[0].text),
                std::string("Der Name ") + name +
                    " enthält Zeichen, die es im Windows-Zeichensatz (Windows-1252) nicht gibt. Die "
                    "Konfigurationsdatei nennt ihre Abbilddatei in diesem Zeichensatz; bitte einen Namen "
                    "ohne diese Zeichen wählen. Es wurde nichts gespeichert.");
            std::vector<fs::path> after;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) after.push_back(entry.path());
            EXPECT_EQ(after, before);
            // A refused save leaves the chosen directory unchanged.
            EXPECT_EQ(chosenDirectory, inFolder(""));
            expectUnchanged(folder, old);
        }
    }

    // Opened from a file of such a name, the device is sent '?' for each such character.
    fs::copy_file(folder / "plan.vkm", folder / "Łódź 計画.vkm");
    // Opening by such a name must work, and the name is kept in full, as the nativePath check
    // shows.
    open(platform::ansiPath((folder / "Łódź 計画.vkm").string()));
    EXPECT_EQ(platform::nativePath(configName), "Łódź 計画.vkm");
    fillSetupBlock(localTimeNow());
    // The setup block holds the name from SETUP_CONFIG_NAME up to a terminating zero byte.
    const std::string sent(reinterpret_cast<const char*>(setupBlock) + SETUP_CONFIG_NAME);
    // Each character outside the code page becomes one '?': the two in the first word and the two
    // after the space, while the ó and the ".vkm" are kept.
    EXPECT_EQ(sent, "?ód? ??.vkm"_cp);
}

} // namespace
