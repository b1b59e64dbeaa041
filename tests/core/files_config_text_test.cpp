// The configuration text file without windows: its 177 lines, their numbers and texts, and how
// the reader takes short, long, missing and damaged lines.
#include "core/config_text.h"
#include "core/device_image.h"
#include "tests/support/files_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using testsupport::resetMainGlobals;

std::string written(const String& imageLine, const ScreenCaptions& captions) {
    std::ostringstream out;
    writeConfigText(out, imageLine, captions);
    return out.str();
}

// Splits at '\n' only, so a final '\n' adds no empty entry and any '\r' stays at the end of its
// line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

struct ReadResult {
    String imageLine = "(none)";
    ScreenCaptions captions;
    int linesRead = 0;
};

ReadResult read(const std::string& text, const ScreenCaptions& before = {}) {
    ReadResult r;
    r.captions = before;
    std::istringstream in(text);
    ConfigTextTarget target;
    target.imageLine = [&](const String& line) { r.imageLine = line; };
    target.caption = [&](int cell, const String& caption) { r.captions[std::size_t(cell)] = caption; };
    r.linesRead = readConfigText(in, target);
    return r;
}

// Every member the file carries gets a value of its own, derived from `seed`. The members the
// reader drops (offset, conversion, the data fields' variable types) are left alone so that
// they compare equal whatever the seed.
void fillModel(unsigned seed, ScreenCaptions& captions) {
    // A fixed seed gives the same model on every run, so two calls with one seed can be compared
    // byte for byte.
    std::mt19937 random(seed);
    // The range is inclusive: value(0, 18) is one of the 19 values 0..18, taken as random() modulo
    // the range's size.
    auto value = [&](int from, int to) {
        return std::int32_t(from + int(random() % unsigned(to - from + 1)));
    };
    const char letters[] = "AbZ09 .;#&\xC4\xE4\xDF\xB0\x80";
    for (auto& caption : captions) {
        // sizeof letters - 1 leaves out the terminating NUL, so every caption is one of the listed
        // characters, and a '&' is stored as the two-character caption "&&".
        const char c = letters[random() % (sizeof letters - 1)];
        caption = c == '&' ? String("&&") : String(1, c);
    }
    for (auto& cell : config.cellMap)
        for (auto& n : cell) n = value(0, 18);
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        for (int i = 0; i < FIELD_COUNT; ++i) {
            config.storeEnabled[i][d] = value(0, 1);
            config.storePlaced[i][d] = value(0, 1);
            config.storeLength[i][d] = value(0, 255);
            config.storeColumn[i][d] = value(0, 40);
            config.storeRow[i][d] = value(0, 16);
            config.storeStartCell[i][d] = value(0, 640);
        }
        config.storeVarType[DATE_FIELD][d] = value(-1, 11);
        config.storeVarType[TIME_FIELD][d] = value(-1, 11);
        for (int i = 0; i < DATA_FIELD_COUNT; ++i)
            config.storeDescription[i][d] = "Feld " + std::to_string(value(0, 999)) + " \xFC\xDF";
    }
    config.autoDstOff = value(0, 1);
    config.holdTimeData = value(0, 255);
    config.holdTimeRelay = value(0, 255);
    config.deviceHandshake = value(0, 1);
    config.deviceDataFormat = value(0, 4);
    config.deviceBaudIndex = value(0, 9);
    for (auto& octet : config.deviceIp) octet = value(0, 255);
    config.devicePort = value(0, 9999);
    config.reservedA = value(-100000, 100000);
    config.reservedB = value(-100000, 100000);
    for (auto& b : posSettings) b = std::uint8_t(value(0, 255));
    config.imageOutInterface = value(0, 1);
    config.imageOutBaudChar = value('0', '9');
    config.imageOutExtraA = value(0, 255);
    config.imageOutExtraB = value(0, 255);
    config.posExtLimit40 = value(0, 1);
    config.posExtStartText = "<STX>~" + std::to_string(value(0, 99));
    // The stored length is kept equal to the text's size, just as the end text's length is 10 for
    // "SUMME, EUR"; that comma shows a text line is not split at commas.
    config.posExtStartLength = std::int32_t(config.posExtStartText.size());
    config.posExtShowHeader = value(0, 1);
    config.posExtEndText = "SUMME, EUR";
    config.posExtEndLength = 10;
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        config.posExtKeyword[k] = "Wort" + std::to_string(value(0, 9));
        config.posExtKeywordLength[k] = 5;
        config.posExtKeywordAction[k] = value(0, 7);
    }
    config.posExtBlankMax = value(0, 20);
    config.posExtBlankMode = value(0, 1);
    for (auto& octet : config.deviceNetmask) octet = value(0, 255);
    for (auto& b : dataOutputGroup) b = std::uint8_t(value(0, 255));
    for (auto& b : networkRecord) b = std::uint8_t(value(0, 255));
    moduleNumber = std::uint8_t(value(0, 255));
    keepAliveMinutes = std::uint8_t(value(0, 255));
    prefixDhcp = std::uint8_t(value(0, 255));
    for (auto& b : gateway) b = std::uint8_t(value(0, 255));
}

std::string modelText(const ScreenCaptions& captions) {
    return written("image.bin", captions);
}

TEST(FilesConfigText, WritesTheLinesInTheirOrderWithLfEnds) {
    // After resetMainGlobals only the members set below differ from their start values, so every
    // other expected line is its reset value.
    resetMainGlobals();
    // The main window's start values of the members below.
    for (auto& field : config.storeConversion)
        for (auto& c : field) c = -1;
    for (int i = 0; i < DATA_FIELD_COUNT; ++i)
        for (auto& t : config.storeVarType[i]) t = -1;
    // The device settings' lines side by side, each its own value, so a swap of two shows.
    config.holdTimeData = 4;
    config.holdTimeRelay = 6;
    config.deviceHandshake = 1;
    config.deviceDataFormat = 2;
    config.deviceBaudIndex = 8;
    ScreenCaptions captions;
    captions[0] = "A";
    captions[39] = "&&";
    captions[40] = "\xC4";
    config.cellMap[0][0] = 1;
    config.cellMap[639][3] = 18;
    config.storeConversion[0][0] = -1;
    config.storeOffset[15][1] = 200;
    config.storeVarType[TIME_FIELD][2] = 0;
    config.storeDescription[15][3] = "Kasse \xD6";
    config.deviceIp[0] = 10, config.deviceIp[3] = 7;
    config.devicePort = 4712;
    posSettings[posRegisterNo] = 99;
    posSettings[posColour] = 7;
    config.imageOutBaudChar = '8';
    config.posExtKeywordLength[9] = 14;
    config.posExtKeyword[0] = "MwSt";
    config.deviceNetmask[0] = 255;
    dataOutputGroup[dataOutSuffixCount] = 5;
    networkRecord[NET_SOURCE_IP] = 192;
    networkRecord[NET_SOURCE_PORT] = 0x12, networkRecord[NET_SOURCE_PORT + 1] = 0x68; // 4712
    networkRecord[NET_ROLE] = 1;
    networkRecord[NET_TARGET_PORT] = 0xFF, networkRecord[NET_TARGET_PORT + 1] = 0xFF;
    gateway[3] = 254;

    // The text must end in '\n', hold no '\r', and split into exactly CONFIG_LINE_COUNT lines.
    const std::string text = written("plan.bin", captions);
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto l = lines(text);
    ASSERT_EQ(l.size(), std::size_t(CONFIG_LINE_COUNT));

    std::string row0 = "A" + std::string(38, ',') + ",&&";
    std::string blankRow(39, ',');
    struct {
        int line;
        std::string text;
    } expected[] = {
        {1, "plan.bin"},
        {2, row0},
        {3, "\xC4" + blankRow},
        {17, blankRow},
        {22, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}, // data set 0: enabled
        {25, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},     // offsets
        {26, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"},
        {27, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,0"},
        {50, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,200"}, // data set 1: offsets
        {77, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,0"},
        {121, "Kasse \xD6"}, // data set 3: description 16
        {122, "0"},          // autoDstOff
        {123, "4"},          // hold time data
        {124, "6"},          // hold time relay
        {125, "1"},          // handshake
        {126, "2"},          // data format
        {127, "8"},          // baud index
        {128, "10.0.0.7"},
        {129, "4712"},
        {132, "99"}, // register number
        {133, "0"},  // first line
        {134, "1"},  // line count
        {135, "1"},  // scroll mode
        {138, "7"},  // colour
        {140, "56"},
        {149, "0,0,0,0,0,0,0,0,0,14"},
        {150, "MwSt"},
        {160, "0,0,0,0,0,0,0,0,0,0"},
        {163, "255.0.0.0"},
        {164, "0,0,8,0,0,0,0,0,0,0,0,0,0,0,0,5"},
        {165, "192.0.0.0"},
        {166, "4712"},
        {167, "1"},
        {169, "0.0.0.0"},
        {170, "65535"},
        {177, "254"},
    };
    for (const auto& e : expected) EXPECT_EQ(l[std::size_t(e.line - 1)], e.text) << "line " << e.line;
    // Cell maps: 640 values each.
    EXPECT_EQ(l[17].substr(0, 2), "1,");
    EXPECT_EQ(l[20].substr(l[20].size() - 3), ",18");
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(std::count(l[std::size_t(17 + d)].begin(), l[std::size_t(17 + d)].end(), ','), 639);
}

TEST(FilesConfigText, AWrittenModelReadsBackWholeAndWritesTheSameBytes) {
    ScreenCaptions captions;
    resetMainGlobals();
    fillModel(7, captions);
    const std::string text = modelText(captions);

    resetMainGlobals();
    const ReadResult r = read(text);
    EXPECT_EQ(r.imageLine, "image.bin");
    EXPECT_EQ(r.linesRead, CONFIG_LINE_COUNT);
    EXPECT_EQ(r.captions, captions);
    EXPECT_EQ(modelText(r.captions), text);
}

TEST(FilesConfigText, CrLfLineEndsReadLikeLf) {
    ScreenCaptions captions;
    resetMainGlobals();
    fillModel(11, captions);
    const std::string lf = modelText(captions);
    std::string crlf;
    // Every '\n' becomes "\r\n"; rewriting what was read must give the LF text back, so no '\r'
    // may end up in any member.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    resetMainGlobals();
    const ReadResult r = read(crlf);
    EXPECT_EQ(r.imageLine, "image.bin");
    EXPECT_EQ(modelText(r.captions), lf);
}

// A file cut after any number of lines gives the first lines' members from the file and leaves
// every other member as it was.
TEST(FilesConfigText, ATruncatedFileSetsOnlyTheMembersOfItsLines) {
    ScreenCaptions before, after;
    resetMainGlobals();
    fillModel(1, before);
    const auto oldLines = lines(modelText(before));
    resetMainGlobals();
    fillModel(2, after);
    const std::string newText = modelText(after);
    const auto newLines = lines(newText);
    ASSERT_NE(oldLines[2], newLines[2]);

    std::string prefix;
    // Round n reads the first n lines of the seed-2 text over a restored seed-1 model; n runs from
    // 0 to all CONFIG_LINE_COUNT lines, so every cut point is tried.
    for (int n = 0; n <= CONFIG_LINE_COUNT; ++n) {
        resetMainGlobals();
        fillModel(1, before);
        const ReadResult r = read(prefix, before);
        EXPECT_EQ(r.linesRead, n);
        EXPECT_EQ(r.imageLine, n == 0 ? "(none)" : "image.bin");
        const auto got = lines(modelText(r.captions));
        for (int k = 1; k < CONFIG_LINE_COUNT; ++k) {
            const auto& want = k < n ? newLines[std::size_t(k)] : oldLines[std::size_t(k)];
            if (got[std::size_t(k)] != want) {
                ADD_FAILURE() << "cut after " << n << " lines: line " << k + 1 << " is "
                              << got[std::size_t(k)] << ", expected " << want;
                break;
            }
        }
        // The prefix grows by one line for the next round.
        if (n < CONFIG_LINE_COUNT) prefix += newLines[std::size_t(n)] + "\n";
    }
}

TEST(FilesConfigText, ShortListsKeepTheirMissingMembersAndLongOnesDropTheRest) {
    resetMainGlobals();
    ScreenCaptions captions;
    const auto base = lines(modelText(captions));
    // Builds the default text with one line, numbered from 1, replaced.
    auto withLine = [&](int number, const std::string& text) {
        auto l = base;
        l[std::size_t(number - 1)] = text;
        std::string out;
        for (const auto& line : l) out += line + "\n";
        return out;
    };

    // Screen row 0 with three captions, then one with 45 values (the last caption takes the rest).
    ScreenCaptions marked;
    // Captions marked "x" show which ones the read leaves alone: caption 3 keeps "x", while
    // caption 40 takes the empty value of row 1 from the default text.
    marked.fill("x");
    ReadResult r = read(withLine(2, "a,b,c"), marked);
    EXPECT_EQ(r.captions[0], "a");
    EXPECT_EQ(r.captions[2], "c");
    EXPECT_EQ(r.captions[3], "x");
    EXPECT_EQ(r.captions[40], "");
    std::string longRow;
    // The 45 values run 0..9, 0..9 and so on: captions 0..38 take one each, so caption 38 is "8",
    // and caption 39 takes the last six joined by commas.
    for (int k = 0; k < 45; ++k) longRow += (k ? "," : "") + std::to_string(k % 10);
    r = read(withLine(2, longRow), marked);
    EXPECT_EQ(r.captions[38], "8");
    EXPECT_EQ(r.captions[39], "9,0,1,2,3,4");

    // Cell map of data set 0 with every cell in field 18: 2559 characters, more than any fixed
    // line buffer of the format's first reader, and a shorter one.
    resetMainGlobals();
    std::string allEighteen;
    for (int k = 0; k < CELL_COUNT; ++k) allEighteen += (k ? ",18" : "18");
    read(withLine(18, allEighteen));
    EXPECT_EQ(config.cellMap[0][0], 18);
    EXPECT_EQ(config.cellMap[639][0], 18);
    resetMainGlobals();
    for (auto& cell : config.cellMap) cell[1] = 7;
    read(withLine(19, "1,2,3"));
    EXPECT_EQ(config.cellMap[2][1], 3);
    EXPECT_EQ(config.cellMap[3][1], 7);
    EXPECT_EQ(config.cellMap[639][1], 7);

    // Keyword actions: too few and too many values.
    resetMainGlobals();
    for (auto& a : config.posExtKeywordAction) a = 6;
    read(withLine(160, "1,2"));
    EXPECT_EQ(config.posExtKeywordAction[1], 2);
    EXPECT_EQ(config.posExtKeywordAction[2], 6);
    read(withLine(160, "1,2,3,4,5,6,7,0,1,2,3,4,5"));
    EXPECT_EQ(config.posExtKeywordAction[9], 2);

    // A text line of 100000 characters is taken whole.
    read(withLine(145, std::string(100000, 'T')));
    EXPECT_EQ(config.posExtStartText.size(), 100000u);
}

TEST(FilesConfigText, AddressLinesTakeTheirOctetsAsTheFormatSays) {
    resetMainGlobals();
    ScreenCaptions captions;
    const auto base = lines(modelText(captions));
    auto withLines = [&](std::initializer_list<std::pair<int, std::string>> changes) {
        auto l = base;
        for (const auto& [number, text] : changes) l[std::size_t(number - 1)] = text;
        std::string out;
        for (const auto& line : l) out += line + "\n";
        return out;
    };
    // Octets fill from the left, and those with no value keep the 9 put in first: "1.2" sets two,
    // an empty line sets only the first to 0, and a fifth part is dropped. Values are not
    // range-checked ("-1", "300"), and a letter reads as 0.
    struct {
        std::string text;
        std::int32_t ip[4];   // line 128, every octet a number
        std::int32_t mask[4]; // line 163, an octet of four characters or more is not taken (9 = kept)
    } cases[] = {
        {"10.0.0.7", {10, 0, 0, 7}, {10, 0, 0, 7}},
        {"0255.255.255.0", {255, 255, 255, 0}, {9, 255, 255, 0}},
        {"255.255.0255.0", {255, 255, 255, 0}, {255, 255, 9, 0}},
        {"1.2", {1, 2, 9, 9}, {1, 2, 9, 9}},
        {"", {0, 9, 9, 9}, {0, 9, 9, 9}},
        {"1.2.3.4.5", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"a.b.-1.300", {0, 0, -1, 300}, {0, 0, -1, 300}},
        {"12345.1.2.3", {12345, 1, 2, 3}, {9, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        for (int j = 0; j < 4; ++j) config.deviceIp[j] = config.deviceNetmask[j] = 9;
        read(withLines({{128, c.text}, {163, c.text}}));
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(config.deviceIp[j], c.ip[j]) << c.text << " octet " << j;
            EXPECT_EQ(config.deviceNetmask[j], c.mask[j]) << c.text << " octet " << j;
        }
    }
    // The network record's addresses follow the mask's rule, its ports split into two bytes.
    std::memset(networkRecord, 9, sizeof networkRecord);
    read(withLines({{165, "0192.168.1.2"}, {166, "4712"}, {169, "10.0.0.1"}, {170, "70000"}}));
    const std::uint8_t want[14] = {9, 168, 1, 2, 0x12, 0x68, 10, 0, 0, 1, 0x11, 0x70, 0, 0};
    for (int k = 0; k < 14; ++k) EXPECT_EQ(networkRecord[k], want[k]) << k;
}

TEST(FilesConfigText, NumbersAreReadLikeTheFormatsFirstReaderDid) {
    // Leading blanks and one sign are taken, and digits are read up to the first other character.
    // Text with no digit right after that gives 0 ("- 5" included), and values beyond the 32-bit
    // range are clamped to its ends.
    struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"  \t12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"3.9", 3},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(configNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(FilesConfigText, LineBreaksInsideATextDoNotSplitItsLine) {
    resetMainGlobals();
    ScreenCaptions captions;
    captions[5] = "\r";
    config.posExtStartText = "A\nB";
    config.posExtKeyword[3] = "x\r\ny";
    config.storeDescription[0][0] = "\n";
    const std::string text = written("a\nb.bin", captions);
    const auto l = lines(text);
    ASSERT_EQ(l.size(), std::size_t(CONFIG_LINE_COUNT));
    EXPECT_EQ(l[0], "a b.bin");
    EXPECT_EQ(l[144], "A B");
    EXPECT_EQ(l[152], "x  y");
    EXPECT_EQ(l[30], " ");
}

TEST(FilesConfigText, GarbageReadsWithoutHarm) {
    // A fixed seed keeps the 20 rounds the same on each run.
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        resetMainGlobals();
        std::string bytes(std::size_t(random() % 20000), '\0');
        // A quarter of the bytes are commas and an eighth of the rest are newlines, giving many
        // short lists and lines. Whatever is read, linesRead stays within CONFIG_LINE_COUNT and
        // writing still gives every line.
        for (char& c : bytes) c = char(random() % 4 == 0 ? ',' : random() % 8 == 0 ? '\n' : random());
        const ReadResult r = read(bytes);
        EXPECT_LE(r.linesRead, CONFIG_LINE_COUNT);
        EXPECT_EQ(lines(modelText(r.captions)).size(), std::size_t(CONFIG_LINE_COUNT));
    }
}

TEST(FilesConfigText, SaveNamesKeepTheTextAndImageFilesApart) {
    // Worked cases: a chosen name without an extension gets .vkm for the text and .bin for the
    // image. .vkm and .cfg are kept for the text, .bin in either letter case is swapped for .vkm,
    // and other endings such as ".c" stay part of the name. The folder is everything up to and
    // including the last '/' or '\\', and is empty when there is none.
    struct {
        const char *chosen, *folder, *text, *image;
    } cases[] = {
        {"/d/plan", "/d/", "/d/plan.vkm", "/d/plan.bin"},
        {"/d/plan.vkm", "/d/", "/d/plan.vkm", "/d/plan.bin"},
        {"/d/plan.cfg", "/d/", "/d/plan.cfg", "/d/plan.bin"},
        {"/d/abc", "/d/", "/d/abc.vkm", "/d/abc.bin"},
        {"/d/ab.c", "/d/", "/d/ab.c.vkm", "/d/ab.c.bin"},
        {"/d/plan.bin", "/d/", "/d/plan.vkm", "/d/plan.bin"},
        {"/d/PLAN.BIN", "/d/", "/d/PLAN.vkm", "/d/PLAN.bin"},
        {"/d/.bin", "/d/", "/d/.vkm", "/d/.bin"},
        {"plan", "", "plan.vkm", "plan.bin"},
        {"C:\\setup\\hall.vkm", "C:\\setup\\", "C:\\setup\\hall.vkm", "C:\\setup\\hall.bin"},
    };
    for (const auto& c : cases) {
        const SaveNames names = saveNames(c.chosen);
        EXPECT_EQ(names.folder, c.folder) << c.chosen;
        EXPECT_EQ(names.textPath, c.text) << c.chosen;
        EXPECT_EQ(names.imagePath, c.image) << c.chosen;
        EXPECT_NE(names.textPath, names.imagePath) << c.chosen;
    }
}

TEST(FilesConfigText, LineOneNamesTheImageRelativeToTheTextFilesFolder) {
    // Relative names are joined to the folder, with '\\' turned into '/'. A name starting with '/'
    // is kept as it is. One with a drive letter, with or without backslashes, keeps only its last
    // part under the folder, and an empty line gives the folder itself.
    struct {
        const char *folder, *line, *path;
    } cases[] = {
        {"/d/", "plan.bin", "/d/plan.bin"},
        {"", "default.bin", "default.bin"},
        {"/d/", "/other/x.bin", "/other/x.bin"},
        {"/d/", "sub\\x.bin", "/d/sub/x.bin"},
        {"/d/", "C:\\Setups\\x.bin", "/d/x.bin"},
        {"/d/", "c:x.bin", "/d/x.bin"},
        {"", "C:\\Setups\\default.bin", "default.bin"},
        {"/d/", "", "/d/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imagePathFor(c.folder, c.line), c.path) << c.folder << " + " << c.line;
}

} // namespace
