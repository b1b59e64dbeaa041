#include "platform/sysutils.h"
#include "platform/text.h"

#include <gtest/gtest.h>

TEST(Numbers, StrToIntAcceptsWhatItShouldAndNamesTheTextOtherwise) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, int(-2147483648LL)},
        {"2147483648", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"4 ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        int value = -1;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        } else {
            EXPECT_EQ(StrToIntDef(c.text, 999), 999) << c.text;
            try {
                StrToInt(c.text);
                ADD_FAILURE() << c.text;
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, "''" + std::string(c.text) + "'' ist kein g\xFCltiger Integer-Wert");
            }
        }
    }
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToStr(-12), "-12");
}

TEST(Text, Windows1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string utf8 = platform::cp1252ToUtf8(all);
    EXPECT_EQ(platform::utf8ToCp1252(utf8), all);
    EXPECT_EQ(platform::cp1252ToUtf8("\x80\xB0\xE4"), "€°ä");
    EXPECT_EQ("Bestätigen €"_cp, "Best\xE4tigen \x80");
    EXPECT_EQ(platform::utf8ToCp1252("日本"), "??"); // outside the code page
    EXPECT_EQ(platform::utf8ToCp1252("\xC3"), "?");  // cut sequence
}

// Names from the file system keep every character: those Windows-1252 lacks travel marked inside
// a String and come back whole for the file system and the screen, while the code page's own
// characters stay single bytes. Text that is not a name converts exactly as before.
TEST(Text, NamesKeepCharactersWindows1252Lacks) {
    const std::string names[] = {"/tmp/Папка/план.vkm",   "/tmp/Φάκελος/σχέδιο", "/tmp/Łódź/plan",
                                 "/tmp/資料夾/計画.vkm",  "/tmp/ä€ß/plan",       "/tmp/😀/x",
                                 "/tmp/a\u0081b/\u0081Я", "/tmp/\u0085Ł"};
    for (const std::string& native : names) {
        SCOPED_TRACE(native);
        const String held = platform::ansiPath(native);
        EXPECT_EQ(platform::nativePath(held), native);
        EXPECT_EQ(held.find('?'), String::npos);
        EXPECT_EQ(held.substr(0, 5), "/tmp/");
    }
    // The code page's characters stay what they were; the others are marked and counted as such.
    EXPECT_EQ(platform::ansiPath("/tmp/ä€/x"), "/tmp/\xE4\x80/x");
    EXPECT_FALSE(platform::hasForeignCharacter(platform::ansiPath("/tmp/ä€/x")));
    const String greek = platform::ansiPath("Ωmega.vkm");
    EXPECT_EQ(greek, "\x81\xCE\xA9mega.vkm");
    EXPECT_TRUE(platform::hasForeignCharacter(greek));
    EXPECT_EQ(platform::foreignAsQuestionMarks(platform::ansiPath("Łódź 計画.vkm")), "?ód? ??.vkm"_cp);
    EXPECT_EQ(platform::foreignAsQuestionMarks("Kasse \xE4\x81"), "Kasse \xE4\x81");

    // Ordinary text: what the code page lacks is '?', and a byte 0x81 of a file stays U+0081
    // when no marked character follows it.
    EXPECT_EQ(platform::utf8ToCp1252("Папка"), "?????");
    for (const std::string& bytes :
         {std::string("\x81"), std::string("a\x81\xE4"), std::string("\x81\xC3\xA4"), std::string("\x81\xD0"),
          std::string("\x81\xC0\x80")}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(platform::hasForeignCharacter(bytes));
        EXPECT_EQ(platform::utf8ToCp1252(platform::cp1252ToUtf8(bytes)), bytes);
    }
    EXPECT_EQ(platform::cp1252ToUtf8("\x81\xC3\xA4"), "\xC2\x81\xC3\x83\xC2\xA4");
}
