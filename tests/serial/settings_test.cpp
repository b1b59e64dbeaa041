// Setter rules of the serial component, its settings record and the 91-character settings
// string.
#include "serial_fixture.h"

namespace {

const String DEFAULT_STRING =
    "RRS0001084000000204800002048000000170190000160000000400063026013000000000000000000000000096";

// The check value over positions 0 to 87, as the string carries it.
String withCheck(String s) {
    unsigned char x = 0;
    // XORs the 88 bytes and writes the result as three decimal digits with leading zeros at
    // positions 88 to 90; a value of 7 becomes "007".
    for (int i = 0; i < 88; ++i) x ^= static_cast<unsigned char>(s[std::size_t(i)]);
    String digits = std::to_string(x);
    s.replace(88, 3, String(3 - digits.size(), '0') + digits);
    return s;
}

// Overwrites the text in place and recomputes the check value, so only the changed field can make
// the string fail.
String with(String s, std::size_t position, const String& text) {
    s.replace(position, text.size(), text);
    return withCheck(s);
}

} // namespace

TEST_F(SerialOnPty, DefaultsAndSetterRules) {
    TSerial s(nullptr);
    EXPECT_EQ(s.Baudrate, br_009600);
    EXPECT_EQ(s.DataBits, db_8);
    EXPECT_EQ(s.ParityBit, none);
    EXPECT_FALSE(s.ParityCheck());
    EXPECT_EQ(s.BufSizeRec, 2048);
    EXPECT_EQ(s.BufSizeTrm, 2048);
    EXPECT_EQ(s.XOffLimit, 1600);
    EXPECT_EQ(s.XOnLimit, 400);
    EXPECT_EQ(s.XOnChar, 17);
    EXPECT_EQ(s.XOffChar, 19);
    EXPECT_EQ(s.ErrorChar, u'?');
    EXPECT_EQ(s.EofChar, 26);
    EXPECT_EQ(s.EventChar, 13);
    EXPECT_EQ(s.ThreadPriority, tpNormal);
    EXPECT_TRUE(s.EnableEvents);
    EXPECT_TRUE(s.SyncWait);
    EXPECT_FALSE(s.SyncEventHandling);
    EXPECT_FALSE(s.Active);

    s.ParityBit = mark;
    EXPECT_TRUE(s.ParityCheck());
    s.ParityBit = none;
    EXPECT_FALSE(s.ParityCheck());

    // 100 is below the default XOffLimit of 1600, so XOffLimit drops to 100, and XOnLimit drops
    // from 400 to 99 to stay below it.
    s.BufSizeRec = 100; // lowers XOffLimit, then XOnLimit below it
    EXPECT_EQ(s.BufSizeRec, 100);
    EXPECT_EQ(s.XOffLimit, 100);
    EXPECT_EQ(s.XOnLimit, 99);
    // Buffer sizes have a minimum of 16, which also applies to negative values.
    s.BufSizeRec = 5;
    EXPECT_EQ(s.BufSizeRec, 16);
    s.BufSizeTrm = -3;
    EXPECT_EQ(s.BufSizeTrm, 16);

    TSerial t(nullptr);
    // XOnLimit is 400, so the lowest allowed XOffLimit is 401.
    t.XOffLimit = 50; // at least XOnLimit + 1
    EXPECT_EQ(t.XOffLimit, 401);
    t.XOffLimit = 5000; // at most BufSizeRec
    EXPECT_EQ(t.XOffLimit, 2048);
    // XOffLimit is 2048 after the line above, so XOnLimit stops at 2047.
    t.XOnLimit = 3000; // below XOffLimit
    EXPECT_EQ(t.XOnLimit, 2047);
    t.XOnLimit = -7;
    EXPECT_EQ(t.XOnLimit, 0);

    // DataSize is clamped to the range 0 to BufSizeRec.
    t.DataSize = 5000;
    EXPECT_EQ(t.DataSize, 2048);
    t.DataSize = -1;
    EXPECT_EQ(t.DataSize, 0);
    t.RecTimeOut = -5;
    t.TrmTimeOut = -1;
    EXPECT_EQ(t.RecTimeOut, 0);
    EXPECT_EQ(t.TrmTimeOut, 0);
}

TEST_F(SerialOnPty, SettingsStringOfTheDefaults) {
    TSerial s(nullptr);
    s.COMPort = 0;
    TSerialSettings rec;
    s.getSettings(rec);
    // The default string carries port 1, so the record gets 1 before it is written and compared.
    rec.COMPort = 1;
    String text = s.settingsToString(rec);
    EXPECT_EQ(text.size(), 91u);
    EXPECT_EQ(text, DEFAULT_STRING);

    TSerialSettings back;
    s.settingsFromString(text, back);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back, rec);

    rec.valid = false;
    // An invalid record gives an empty string.
    EXPECT_EQ(s.settingsToString(rec), "");
}

TEST_F(SerialOnPty, SettingsStringsThatAreRejected) {
    TSerial s(nullptr);
    struct Case {
        String text;
        bool valid;
        const char* why;
    } cases[] = {
        {DEFAULT_STRING, true, "the defaults"},
        {DEFAULT_STRING + "trailing text", true, "only the first 91 characters count"},
        {with(DEFAULT_STRING, 7, "20"), true, "baud index 20"},
        {with(DEFAULT_STRING, 7, "21"), false, "baud index 21"},
        {with(DEFAULT_STRING, 7, "-1"), false, "negative baud index"},
        {with(DEFAULT_STRING, 9, "5"), false, "data bits 5"},
        {with(DEFAULT_STRING, 10, "5"), false, "parity 5"},
        {with(DEFAULT_STRING, 11, "3"), false, "stop bits 3"},
        {with(DEFAULT_STRING, 28, "x"), false, "a flag that is no digit"},
        {with(DEFAULT_STRING, 68, "99999999999"), false, "time-out beyond 32 bits"},
        {DEFAULT_STRING.substr(0, 9) + "5" + DEFAULT_STRING.substr(10), false, "one digit changed"},
        {"RRS1" + DEFAULT_STRING.substr(4), false, "fourth character not 0"},
        {DEFAULT_STRING.substr(0, 90), false, "one character short"},
        {"RRS0", false, "four characters"},
        {"", false, "empty"},
    };
    // Each case runs with a fresh record, so no valid flag carries over from the previous case.
    for (const auto& c : cases) {
        TSerialSettings rec;
        s.settingsFromString(c.text, rec);
        EXPECT_EQ(rec.valid, c.valid) << c.why;
    }
}

TEST_F(SerialOnPty, SettingsStringFieldsReadBack) {
    TSerial s(nullptr);
    String text = DEFAULT_STRING;
    text = with(text, 4, "003");
    text = with(text, 7, "14");
    // The five flag digits at 28 map, in order, to RTS/CTS, DTR/DSR, XOn/XOff, RTSActive and
    // DTRActive, as the checks below read them.
    text = with(text, 28, "10101");
    text = with(text, 33, "065");
    text = with(text, 64, "0102"); // a digit above 0 is true
    text = with(text, 68, "0000000250");
    TSerialSettings rec;
    s.settingsFromString(text, rec);
    ASSERT_TRUE(rec.valid);
    EXPECT_EQ(rec.COMPort, 3);
    EXPECT_EQ(rec.Baudrate, br_057600);
    EXPECT_TRUE(rec.HandshakeRtsCts);
    EXPECT_FALSE(rec.HandshakeDtrDsr);
    EXPECT_TRUE(rec.HandshakeXOnXOff);
    EXPECT_FALSE(rec.RTSActive);
    EXPECT_TRUE(rec.DTRActive);
    EXPECT_EQ(rec.XOnChar, u'A');
    EXPECT_FALSE(rec.ContinueOnXOff);
    EXPECT_TRUE(rec.UseErrorChar);
    EXPECT_FALSE(rec.EliminateNullChar);
    EXPECT_TRUE(rec.AbortOnError);
    EXPECT_EQ(rec.RecTimeOut, 250);

    // A failing test keeps the fields read before it and the component's values after it.
    s.BufSizeTrm = 4096;
    // Data bits 9 fail. Baudrate at position 7 is read before the failing field and keeps 57600,
    // while BufSizeTrm comes after and holds the component's 4096.
    String bad = with(text, 9, "9");
    s.settingsFromString(bad, rec);
    EXPECT_FALSE(rec.valid);
    EXPECT_EQ(rec.Baudrate, br_057600);
    EXPECT_EQ(rec.BufSizeTrm, 4096);

    // A character field that is no number keeps the component's character.
    s.settingsFromString(with(text, 55, "x?z"), rec);
    EXPECT_TRUE(rec.valid);
    EXPECT_EQ(rec.ErrorChar, u'?');
}

TEST_F(SerialOnPty, SettingsRecordGoesThroughTheSetters) {
    TSerial s(nullptr);
    TSerialSettings rec;
    s.getSettings(rec);
    // setSettings passes each field through its setter, so the clamping and listing rules hold for
    // records too.
    rec.COMPort = 9; // not listed
    rec.Baudrate = br_115200;
    rec.ParityBit = odd;
    rec.BufSizeRec = 100;
    rec.BufSizeTrm = 1;
    rec.XOffLimit = 90;
    rec.XOnLimit = 95;
    rec.RecTimeOut = -4;
    rec.XOnChar = 0x141; // wider than a byte: the low byte goes into the string
    s.setSettings(rec);
    EXPECT_EQ(s.COMPort, PORT); // unlisted numbers are ignored
    EXPECT_EQ(s.Baudrate, br_115200);
    EXPECT_TRUE(s.ParityCheck());
    EXPECT_EQ(s.BufSizeRec, 100);
    EXPECT_EQ(s.BufSizeTrm, 16);
    EXPECT_EQ(s.XOffLimit, 100); // at least XOnLimit + 1, which BufSizeRec had set to 99
    EXPECT_EQ(s.XOnLimit, 95);
    EXPECT_EQ(s.RecTimeOut, 0);
    s.getSettings(rec);
    // 0x141 keeps only its low byte, 0x41 = 65, in the three-digit field.
    EXPECT_EQ(s.settingsToString(rec).substr(33, 3), "065");

    TSerialSettings invalid;
    invalid.Baudrate = br_000050;
    s.setSettings(invalid); // valid is false: nothing changes
    EXPECT_EQ(s.Baudrate, br_115200);

    // Numbers wider than their field lose their last digits.
    rec.BufSizeRec = 123456789;
    // The field at position 20 is eight digits wide, so 123456789 loses its last digit.
    EXPECT_EQ(s.settingsToString(rec).substr(20, 8), "12345678");
}
