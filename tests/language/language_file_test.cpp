// The language file loader: how lines become texts and reach their sections, the message
// tables it fills, the missing file, and the language file shipped with the program.
#include "core/messages.h"
#include "dialogs/atm.h"
#include "dialogs/datasend.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/pos.h"
#include "dialogs/video.h"
#include "language/language.h"
#include "language/language_file.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One callback from readLanguageSections: the section number, the index within that section, and
// the text languageLine held during that call. The defaulted == lets EXPECT_EQ compare whole
// vectors of deliveries at once.
struct Delivery {
    int section;
    unsigned index;
    std::string text;
    bool operator==(const Delivery&) const = default;
};

// Lets gtest print each delivery as {section, index, "text"} in failure messages instead of as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Delivery& d) {
    return os << "{" << d.section << ", " << d.index << ", \"" << d.text << "\"}";
}

// Runs the reader over `bytes` and records every callback in the order it came. languageLine is
// read inside the callback, so each text is taken while it belongs to that section and index.
std::vector<Delivery> deliveries(std::string_view bytes) {
    std::vector<Delivery> out;
    readLanguageSections(bytes, [&](int section, unsigned index) {
        out.push_back({section, index, std::string(languageLine)});
    });
    return out;
}

// Joins lines into a file, each ended by `eol`.
std::string file(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    // Every line gets `eol`, the last one too, so the default gives a file whose final line ends
    // in CR LF.
    std::string out;
    for (const auto& line : lines) out += line + eol;
    return out;
}

// A file whose sections 1 .. n-1 are empty and whose section n holds `texts` (already quoted).
std::string fileWithSection(int n, const std::vector<std::string>& texts, const std::string& eol = "\r\n") {
    std::vector<std::string> lines{"Deutsch"};
    for (int s = 1; s < n; ++s) {
        if (s > 1) lines.push_back("[" + std::to_string(s) + "]");
        lines.push_back("0");
    }
    if (n > 1) lines.push_back("[" + std::to_string(n) + "]");
    lines.push_back(std::to_string(texts.size()));
    lines.insert(lines.end(), texts.begin(), texts.end());
    return file(lines, eol);
}

// Binary mode keeps CR bytes as they are. A file that cannot be opened yields an empty string,
// because both iterators are then at the end.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path is built from __FILE__, so it depends on the source path the compiler recorded, not on
// the working folder.
fs::path shippedFile() {
    return fs::path(__FILE__).parent_path() / ".." / ".." / "data" / "language.txt";
}

// The tables are process globals; every test starts from empty ones, as the program does.
class LanguageFile : public ::testing::Test {
protected:
    // Every table is filled with empty Strings, so an entry that a test finds filled was filled by
    // the load under test.
    void SetUp() override {
        auto clear = [](auto& table) { table.fill(String()); };
        clear(mainMessages);
        clear(ipMessages);
        clear(posMessages);
        clear(videoMessages);
        clear(datasendMessages);
        clear(ipConfigMessages);
        clear(loginMessages);
        clear(atmMessages);
    }
};

struct LoaderCase {
    const char* name;
    std::string bytes;
    std::vector<Delivery> expected;
};

TEST_F(LanguageFile, LinesBecomeTextsOfTheirSections) {
    const std::string x116(116, 'x');
    const std::vector<LoaderCase> cases = {
        {"plain text line", file({"Deutsch", "1", "\"Felder\""}), {{1, 0, "Felder"}}},
        {"two quotes give an empty text", file({"Deutsch", "2", "\"\"", "\"b\""}), {{1, 0, ""}, {1, 1, "b"}}},
        {"count 0: the next line is the next section's header",
         file({"Deutsch", "0", "\"not a text\"", "1", "\"t\""}),
         {{2, 0, "t"}}},
        {"negative count", file({"Deutsch", "-3", "header", "1", "\"t\""}), {{2, 0, "t"}}},
        {"count without leading digits",
         file({"Deutsch", "Zeilen: 2", "header", "1", "\"t\""}),
         {{2, 0, "t"}}},
        {"blank before the count", file({"Deutsch", " 2", "\"a\"", "\"b\""}), {{1, 0, "a"}, {1, 1, "b"}}},
        {"count followed by a word",
         file({"Deutsch", "2 Zeilen", "\"a\"", "\"b\""}),
         {{1, 0, "a"}, {1, 1, "b"}}},
        {"count with plus sign", file({"Deutsch", "+1", "\"a\""}), {{1, 0, "a"}}},
        {"line 1 and headers are never parsed",
         file({"7", "1", "\"a\"", "5", "1", "\"b\""}),
         {{1, 0, "a"}, {2, 0, "b"}}},
        {"empty line 1 and header", file({"", "1", "\"a\"", "", "1", "\"b\""}), {{1, 0, "a"}, {2, 0, "b"}}},
        {"byte-order mark is part of line 1",
         file({"\xEF\xBB\xBF"
               "Deutsch",
               "1", "\"a\""}),
         {{1, 0, "a"}}},
        {"first character dropped whatever it is", file({"Deutsch", "1", "xabc\""}), {{1, 0, "abc"}}},
        {"quotes inside the text stay", file({"Deutsch", "1", "\"a\"b\""}), {{1, 0, "a\"b"}}},
        {"closing character dropped whatever it is", file({"Deutsch", "1", "\"abc"}), {{1, 0, "ab"}}},
        {"line of 119 characters gives 116", file({"Deutsch", "1", "\"" + x116 + "\""}), {{1, 0, x116}}},
        {"longer line is cut and the next line stays in step",
         file({"Deutsch", "2", "\"" + x116 + "yyyyyyy\"", "\"next\""}),
         {{1, 0, x116}, {1, 1, "next"}}},
        {"line shorter than its framing gives an empty text",
         file({"Deutsch", "3", "\"", "", "x"}),
         {{1, 0, ""}, {1, 1, ""}, {1, 2, ""}}},
        {"LF-only lines give the same texts",
         file({"Deutsch", "2", "\"Felder\"", "\"\""}, "\n"),
         {{1, 0, "Felder"}, {1, 1, ""}}},
        {"CR inside a text stays", file({"Deutsch", "1", "\"a\rb\""}), {{1, 0, "a\rb"}}},
        {"8-bit characters unchanged",
         file({"Deutsch", "1", "\"\xD6&ffnen...\""}),
         {{1, 0, "\xD6&ffnen..."}}},
        {"last line without LF", "Deutsch\r\n1\r\n\"end\"", {{1, 0, "end"}}},
        {"file ends inside a section: nothing is invented", file({"Deutsch", "3", "\"a\""}), {{1, 0, "a"}}},
        {"file ends before a count line", file({"Deutsch"}), {}},
        {"empty file", "", {}},
        {"huge count stops at the end of the file",
         file({"Deutsch", "99999999999999999999", "\"a\""}),
         {{1, 0, "a"}}},
    };
    // SCOPED_TRACE names the failing case. EXPECT, unlike ASSERT, lets the remaining cases run
    // after one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deliveries(c.bytes), c.expected);
    }
}

// Gives every section from 1 to LANGUAGE_SECTION_COUNT one text naming its section. The reader
// must deliver exactly these texts, under both CR LF and LF line ends.
TEST_F(LanguageFile, SectionsFollowInOrder) {
    std::vector<std::string> lines{"Deutsch", "1", "\"s1\""};
    for (int s = 2; s <= LANGUAGE_SECTION_COUNT; ++s) {
        lines.push_back("[" + std::to_string(s) + "]");
        lines.push_back("1");
        lines.push_back("\"s" + std::to_string(s) + "\"");
    }
    // A section beyond the last one must not be delivered at all.
    lines.push_back("[after the last section]");
    lines.push_back("1");
    lines.push_back("\"ignored\"");
    std::vector<Delivery> expected;
    for (int s = 1; s <= LANGUAGE_SECTION_COUNT; ++s) expected.push_back({s, 0, "s" + std::to_string(s)});
    EXPECT_EQ(deliveries(file(lines)), expected);
    EXPECT_EQ(deliveries(file(lines, "\n")), expected);
}

// Section 1 is empty ("0" right after the language name), so the first call to `section` builds
// section 2. From there on the sections run as follows: main in 2, ip in 9, pos in 11, video in
// 13, datasend in 15, ipconfig in 18, login in 20 and atm in 23, matching shippedCounts.
TEST_F(LanguageFile, TableSectionsFillTheirTables) {
    std::vector<std::string> lines{"Deutsch", "0"};
    auto section = [&](const std::vector<std::string>& texts) {
        lines.push_back("header");
        lines.push_back(std::to_string(texts.size()));
        for (const auto& t : texts) lines.push_back("\"" + t + "\"");
    };
    // Section 2 has two surplus lines; the sections after it must stay in step.
    std::vector<std::string> main;
    // MAIN_MESSAGE_COUNT + 2 texts: the two extra lines must be read past without landing in
    // mainMessages, so that section 3 still starts at its header.
    for (int i = 0; i < MAIN_MESSAGE_COUNT + 2; ++i) main.push_back("main " + std::to_string(i));
    section(main);
    for (int s = 3; s <= 8; ++s) section({});
    section({"ip", "ip surplus"});
    section({});
    // posMessages[TXT_ATM_NUMBER_LABEL] is expected to be "pos 4", so that constant is index 4 of
    // the pos table.
    section({"pos 0", "pos 1", "pos 2", "pos 3", "pos 4"});
    section({});
    section({"video"});
    section({});
    section({"datasend"});
    section({});
    section({});
    // Only two lines are given for ipConfigMessages. Index 1 is TXT_SERVER_TIMEOUT_LABEL, and
    // TXT_CLIENT_TIMEOUT_LABEL must lie beyond the given lines.
    section({"ipconfig 0", "ipconfig 1"});
    section({});
    section({"login"});
    section({});
    section({});
    section({"atm"});
    // The table sections are applied from an LF-only file.
    applyLanguageText(file(lines, "\n"));

    for (int i = 0; i < MAIN_MESSAGE_COUNT; ++i) EXPECT_EQ(mainMessages[i], "main " + std::to_string(i));
    EXPECT_EQ(ipMessages[TXT_IP_INVALID], "ip");
    EXPECT_EQ(posMessages[TXT_ATM_NUMBER_LABEL], "pos 4");
    EXPECT_EQ(videoMessages[TXT_VIDEO_RANGE], "video");
    EXPECT_EQ(datasendMessages[TXT_DATASEND_MESSAGE], "datasend");
    EXPECT_EQ(ipConfigMessages[TXT_SERVER_TIMEOUT_LABEL], "ipconfig 1");
    EXPECT_EQ(ipConfigMessages[TXT_CLIENT_TIMEOUT_LABEL], "") << "a shorter section leaves the rest empty";
    EXPECT_EQ(loginMessages[TXT_LOGIN_INVALID], "login");
    EXPECT_EQ(atmMessages[TXT_ATM_RANGE], "atm");
}

// Section 2 fills mainMessages. The empty text must leave entry 0 empty and must not shift
// "second" away from entry 1.
TEST_F(LanguageFile, EmptyTextLineLeavesTheEntryEmpty) {
    applyLanguageText(fileWithSection(2, {"\"\"", "\"second\""}));
    EXPECT_EQ(mainMessages[0], "");
    EXPECT_EQ(mainMessages[1], "second");
}

// Runs a test inside a fresh, empty working folder.
class WorkingFolder : public LanguageFile {
protected:
    // The parent's SetUp runs first, so the tables are empty too. The folder name joins a random
    // number and the test name, and any folder left under that name is removed before the test
    // moves into it. The loader reads language.txt relative to the working folder.
    void SetUp() override {
        LanguageFile::SetUp();
        previous_ = fs::current_path();
        folder_ =
            fs::temp_directory_path() / ("vkm-language-" + std::to_string(std::random_device{}()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        platform::testing::DialogRecorder::instance().clear();
    }
    // The old working folder is restored before the temporary folder is deleted, so later tests do
    // not run in a removed directory.
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    fs::path folder_;

private:
    fs::path previous_;
};

// Whatever stands in the file's place that is not a readable file counts as a missing file: the
// start neither waits for it nor fails.
TEST_F(WorkingFolder, NoReadableFileShowsTheMissingMessageAndLeavesTablesEmpty) {
    // The unreadable case writes this valid content, so only the file's mode keeps the loader from
    // reading it.
    const std::string valid = fileWithSection(2, {"\"Zeit\""});
    struct Case {
        const char* what;
        std::function<void()> make;
        // Marks a case that only means something when the file is read as a user other than root.
        bool otherUser = false;
    } cases[] = {
        {"missing", [] {}},
        {"a folder", [&] { fs::create_directory(folder_ / "language.txt"); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo((folder_ / "language.txt").c_str(), 0666), 0); }},
        {"not readable",
         [&] {
             // The file is written first, then left with the owner's write bit only, so it has no
             // read permission.
             std::ofstream(folder_ / "language.txt", std::ios::binary) << valid;
             fs::permissions(folder_ / "language.txt", fs::perms::owner_write);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left in the file's place (file, folder or FIFO), and
        // resets what the checks below look at.
        fs::remove_all(folder_ / "language.txt");
        mainMessages[0].clear();
        platform::testing::DialogRecorder::instance().clear();
        c.make();
        // Should the start wait in the open of a FIFO, a writer comes after a while and ends the
        // wait with an empty file. The writer's own open, which does not wait, succeeds only while
        // a reader has the FIFO open: the start still being in there by then is the fault.
        std::atomic<bool> done{false}, waited{false};
        std::thread writer([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (done) return;
            // POSIX opens a FIFO for writing with O_NONBLOCK only while a reader has it open;
            // otherwise the open fails. A successful open therefore means the load is blocked in
            // its own open, and this open releases it.
            const int fd = ::open((folder_ / "language.txt").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                waited = true;
                ::close(fd);
            }
        });
        // Root reads anything; as another user the file's mode counts.
        const bool asOther = c.otherUser && geteuid() == 0;
        // setfsuid changes only the user id the filesystem checks for this thread, so the missing
        // read bit applies. It is set back to 0 right after, so that cleanup and later cases run
        // as root.
        if (asOther) setfsuid(65534);
        EXPECT_NO_THROW(loadLanguageFile());
        if (asOther) setfsuid(0);
        // `done` is set only once the load has returned, so the writer's polling ends without
        // opening anything whenever the load did not block.
        done = true;
        writer.join();
        EXPECT_FALSE(waited) << "the start waited for a writer";
        const auto& messages = platform::testing::DialogRecorder::instance().messages;
        // Exactly one dialog is expected per case: the missing-file message with an OK button.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "language.txt not found !!!");
        EXPECT_EQ(messages[0].buttons, mbOKOnly);
        EXPECT_EQ(mainMessages[0], "");
        EXPECT_EQ(mainMessages[TXT_TIMEOUT], "");
        EXPECT_EQ(atmMessages[TXT_ATM_RANGE], "");
    }
}

TEST_F(WorkingFolder, FileIsReadFromTheWorkingFolderWithItsLineEnds) {
    // The literal is split because \xFC followed directly by "b" would be read as one longer hex
    // escape.
    std::ofstream(folder_ / "language.txt", std::ios::binary) << fileWithSection(2, {"\"Zeit\xFC"
                                                                                     "berschreitung\"",
                                                                                     "\"Feld \""});
    // fileWithSection uses CR LF by default. If the CR stayed on the line, dropping the last
    // character would remove it and leave `Feld "`, not "Feld ".
    loadLanguageFile();
    // A readable file raises no dialog.
    EXPECT_TRUE(platform::testing::DialogRecorder::instance().messages.empty());
    EXPECT_EQ(mainMessages[0], "Zeit\xFC"
                               "berschreitung");
    EXPECT_EQ(mainMessages[1], "Feld ") << "the CR must not reach the text";
}

// Creating the language window with no owner is enough to fill mainMessages from the working
// folder's file.
TEST_F(WorkingFolder, LanguageWindowLoadsTheFileWhenCreated) {
    std::ofstream(folder_ / "language.txt", std::ios::binary) << fileWithSection(2, {"\"Zeit\""});
    TForm13 form(nullptr);
    EXPECT_EQ(mainMessages[0], "Zeit");
}

// What the shipped file must hold per section: the indexes each caption routine knows, or the
// size of the table.
const std::map<int, int> shippedCounts = {
    {1, 48},
    {2, MAIN_MESSAGE_COUNT},
    {3, 28},
    {4, 7},
    {5, 13},
    {6, 1},
    {7, 5},
    {8, 6},
    {9, IP_MESSAGE_COUNT},
    {10, 33},
    {11, POS_MESSAGE_COUNT},
    {12, 11},
    {13, VIDEO_MESSAGE_COUNT},
    // The preset list of the data output dialog stays at its twelve designed items (lines 15-24
    // and 28-29); lines 30-47 would add presets the dialog does not have.
    {14, 30},
    {15, DATASEND_MESSAGE_COUNT},
    {16, 22},
    {17, 15},
    {18, IPCONFIG_MESSAGE_COUNT},
    {19, 4},
    {20, LOGIN_MESSAGE_COUNT},
    {21, 4},
    {22, 9},
    {23, ATM_MESSAGE_COUNT},
    {24, 23}};

// Checks the shipped file byte by byte. It must have no UTF-8 byte-order mark and must end in CR
// LF. Every LF needs a CR before it and every CR an LF after it. Lines stay within the length
// bound, and the file holds no control characters and no bytes Windows-1252 leaves undefined.
TEST(LanguageFileShipped, IsWindows1252WithCrLfLines) {
    const std::string bytes = readFile(shippedFile());
    ASSERT_FALSE(bytes.empty()) << shippedFile();
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at byte " << i;
            // i is the position of the LF, so i - lineStart counts the line's bytes with its CR
            // but without the LF.
            EXPECT_LE(i - lineStart, std::size_t(LANGUAGE_LINE_MAX - 1)) << "line too long at byte " << i;
            lineStart = i + 1;
        } else if (c == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at byte " << i;
        } else {
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control character at byte " << i;
            // Bytes Windows-1252 leaves undefined, and the lead bytes of UTF-8 umlauts.
            EXPECT_TRUE(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) << "byte " << i;
            EXPECT_TRUE(c != 0xC3 && c != 0xC2) << "UTF-8 sequence at byte " << i;
        }
    }
}

// Each section's indexes must arrive as 0, 1, 2, … with no gap. The number of lines per section
// must equal shippedCounts, so that a missing or extra line cannot shift later texts.
TEST_F(LanguageFile, ShippedFileIsCompleteAndFillsEveryMessage) {
    const std::string bytes = readFile(shippedFile());
    std::map<int, int> lines;
    std::map<std::pair<int, unsigned>, std::string> texts;
    readLanguageSections(bytes, [&](int section, unsigned index) {
        // The first use of lines[section] creates it at 0, so the index is compared with the
        // number of lines seen so far in that section.
        EXPECT_EQ(index, unsigned(lines[section]++)) << "section " << section;
        texts[{section, index}] = languageLine;
    });
    // A (section, index) pair the reader never delivered yields an empty string, because
    // map::operator[] inserts an empty value.
    auto text = [&](int section, unsigned index) { return texts[{section, index}]; };
    EXPECT_EQ(lines, shippedCounts);

    // After the table check above, every entry of every table must be non-empty once the shipped
    // file is applied.
    applyLanguageText(bytes);
    auto expectFilled = [](const auto& table, const char* name) {
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_FALSE(table[i].empty()) << name << "[" << i << "]";
    };
    expectFilled(mainMessages, "mainMessages");
    expectFilled(ipMessages, "ipMessages");
    expectFilled(posMessages, "posMessages");
    expectFilled(videoMessages, "videoMessages");
    expectFilled(datasendMessages, "datasendMessages");
    expectFilled(ipConfigMessages, "ipConfigMessages");
    expectFilled(loginMessages, "loginMessages");
    expectFilled(atmMessages, "atmMessages");
    // The scan window's texts are lines 8-21 of its section (entry 14 has no line).
    for (unsigned k = 8; k <= 21; ++k) EXPECT_FALSE(text(24, k).empty()) << "scan text " << k - 8;

    // Spot checks that the texts are the designed ones, in the right encoding and place.
    EXPECT_EQ(text(1, 15), "Ö&ffnen..."_cp);
    EXPECT_EQ(text(3, 27), "übernehmen"_cp);
    EXPECT_EQ(text(24, 22), "Scanne Netzwerk !!!");
    // Entries 38 and 42 of section 1 are file-dialog filters. Each must offer *.vkm, *.rlx and
    // *.*, each pattern after a "|".
    for (unsigned k : {38u, 42u}) {
        const std::string filter = text(1, k);
        EXPECT_NE(filter.find("|*.vkm"), std::string::npos) << filter;
        EXPECT_NE(filter.find("|*.rlx"), std::string::npos) << filter;
        EXPECT_NE(filter.find("|*.*"), std::string::npos) << filter;
    }
    // Composed captions: the number follows the prefix directly, so the prefix ends in a blank.
    for (int i :
         {TXT_PROGRAM_PROGRESS, TXT_READ_PROGRESS, TXT_FONT_PROGRESS, TXT_FIRMWARE_PROGRESS, TXT_FIELD_HINT})
        EXPECT_EQ(mainMessages[i].back(), ' ') << "mainMessages[" << i << "]";
}

} // namespace
