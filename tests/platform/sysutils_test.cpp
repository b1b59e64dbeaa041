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
