// Programming and read-back against the device simulator on a pseudo-terminal at COM1: the bytes
// on the wire in order, the progress window, the setup block and image that programming writes,
// the model a read-back decodes, and the ways a transfer fails.
#include "core/config_text.h"
#include "core/device_image.h"
#include "dialogs/pos.h"
#include "dialogs/progress.h"
#include "serial/Serial.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const Bytes ACK = DeviceSimulator::ackFrame();

class ProtocolTransfer : public ::testing::Test {
protected:
    void SetUp() override { setup = std::make_unique<ProtocolSetup>(); }
    void TearDown() override { setup.reset(); }
    DeviceSimulator& sim() { return setup->device(); }

    // Programming up to its end (the port closes after the end wait).
    void programAndWait() {
        Form1->tt1->Click();
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
    }
    void readBackAndWait() {
        Form1->Einlesen1->Click();
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
    }

    std::unique_ptr<ProtocolSetup> setup;
};

// The model values of a setup, each distinct, so that a byte in the wrong place shows.
void fillModel() {
    config.autoDstOff = 1;
    config.deviceHandshake = 1;
    config.holdTimeData = 300; // low 8 bits: 44
    config.holdTimeRelay = 7;
    config.deviceDataFormat = 2;
    config.deviceBaudIndex = 9;
    const int ip[4] = {192, 168, 1, 50}, mask[4] = {255, 255, 240, 0};
    for (int k = 0; k < 4; ++k) config.deviceIp[k] = ip[k], config.deviceNetmask[k] = mask[k];
    config.imageOutInterface = 1;
    config.imageOutBaudChar = '5';
    config.imageOutExtraA = 0x0A;
    config.imageOutExtraB = 0x0B;
    const std::uint8_t pos[7] = {12, 3, 4, 1,
                                 2,  5, 6}; // register, first line, lines, scroll, bg, transp., colour
    std::memcpy(posSettings, pos, 7);
    const std::uint8_t out[16] = {1, 2, 3, 4, 'a', 'b', 'c', 'd', 'e', 'v', 'w', 'x', 'y', 'z', 2, 3};
    std::memcpy(dataOutputGroup, out, 16);
    for (int k = 0; k < 14; ++k) networkRecord[k] = std::uint8_t(100 + k);
    prefixDhcp = 0x98;
    const std::uint8_t gw[4] = {10, 0, 0, 1};
    std::memcpy(gateway, gw, 4);
    keepAliveMinutes = 5;
    moduleNumber = 7;
    devicePortDigits[0] = 47;
    devicePortDigits[1] = 12;
    configName = "Kasse 1.vkm";
}

TEST_F(ProtocolTransfer, ProgrammingSendsTwoFramesAnd258BlocksOfTheModelsImage) {
    ProtocolSetup::loadPatternImage();
    deviceImage[EXTENDED_POS_FLAG] = 0; // the section travels as loaded
    deviceImage[fieldEntryOffset(1, 5) + ENTRY_TYPE_CODE] = TYPE_CODE_NONE;
    deviceImage[fieldEntryOffset(0, 0) + ENTRY_TYPE_CODE] = 0x85; // fields the model changes below
    deviceImage[fieldEntryOffset(2, 3) + ENTRY_TYPE_CODE] = 7;
    deviceImage[fieldEntryOffset(3, 9) + ENTRY_TYPE_CODE] = 40; // no field type: stays
    Bytes loaded = bytesOf(deviceImage, DEVICE_IMAGE_SIZE), loadedSetup = bytesOf(setupBlock, 128);
    fillModel();
    config.fieldLength[0] = 6; // data set 0 comes from the working view
    config.fieldVarType[0] = 3;
    config.fieldEnabled[0] = 1;
    config.storeLength[3][2] = 9; // data set 2 from the store
    config.storeVarType[3][2] = 3;
    config.storeEnabled[3][2] = 0;
    config.storeLength[5][1] = 4;
    Form1->cells[0]->Caption = "ä"_cp;
    Form1->cells[1]->Caption = "&&";
    Form1->cells[2]->Caption = "°"_cp;
    Form1->cells[3]->Caption = "€"_cp;
    TLocalTime before = localTimeNow();

    Form1->tt1->Click();
    // The request's half: the window shows and the first frame is out.
    EXPECT_TRUE(Form6->Visible);
    EXPECT_EQ(Form6->Caption.get(), "main 5");
    EXPECT_EQ(Form6->ProgressBar1->Max.get(), 268);
    EXPECT_EQ(Form6->ProgressBar1->Position.get(), 0);
    EXPECT_EQ(deviceJob, JOB_PROGRAM);
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
    TLocalTime after = localTimeNow();

    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));
    Bytes image = bytesOf(deviceImage, DEVICE_IMAGE_SIZE), setupBytes = bytesOf(setupBlock, 128);
    EXPECT_EQ(sim().receivedBytes(),
              bytesOf(CMD_PROGRAM_PROM) + image + bytesOf(CMD_PROGRAM_EEPROM) + setupBytes);
    EXPECT_EQ(sim().deviceImage(), image);
    EXPECT_EQ(sim().setupBlock(), setupBytes);
    for (const Step& s : sim().steps()) EXPECT_EQ(s.reply, ACK) << s.number;

    // The end: bar at 258 of 268, window closed, port closed only after the end wait.
    EXPECT_EQ(Form6->ProgressBar1->Position.get(), 258);
    EXPECT_EQ(Form6->Caption.get(), "main 7259");
    EXPECT_FALSE(Form6->Visible);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
    EXPECT_EQ(Form1->Serial1->Tag, 0);
    ASSERT_TRUE(sim().waitUntil([&] { return sim().hasEvent(EventKind::LinkClosed); }, 2000ms));
    // Taken just before the last acknowledgement was written: the program cannot have had it
    // earlier (the time after the write comes later by however long the simulator then waited).
    SimClock::time_point lastAck = sim().steps().back().replyStart, closed{};
    for (const Event& e : sim().events())
        if (e.kind == EventKind::LinkClosed) closed = e.at;
    EXPECT_GE(closed - lastAck, 1000ms);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());

    // The setup block, byte for byte.
    Bytes expected = loadedSetup;
    auto put = [&](int at, std::initializer_list<int> values) {
        for (int v : values) expected[std::size_t(at++)] = std::uint8_t(v);
    };
    put(0x02, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113});
    put(0x10, {'K', 'a', 's', 's', 'e', ' ', '1', '.', 'v', 'k', 'm', 0}); // +0x1c.. keep theirs
    put(0x20,
        {0x98, 10, 0, 0, 1, 'P', 1, 2, 3, 2, 'a', 'b', 'c', 'd', 'e', 3, 'v', 'w', 'x', 'y', 'z', 4, 5, 7});
    put(0x40, {'N', 1, 1, 44, 7, 2, 9});
    put(0x4b, {1, 12, 1, 3, 4, 2, 5, 6, 192, 168, 1, 50, 47, 12});
    // The programming time is stamped at some moment of the run: a minute may turn meanwhile.
    auto stampedAt = [&](const TLocalTime& t) {
        Bytes b = expected;
        const int stamp[] = {t.day, t.month, t.year % 100, t.hour, t.minute};
        for (int k = 0; k < 5; ++k) b[std::size_t(0x3a + k)] = std::uint8_t(stamp[k]);
        return b;
    };
    const Bytes got = sim().setupBlock();
    if (got != stampedAt(after)) {
        EXPECT_EQ(got, stampedAt(before));
    }

    // The image: only the fields the model owns changed.
    Bytes want = loaded;
    want[0x1b00] = 1, want[0x1b01] = '5', want[0x1b02] = 0x0A, want[0x1b03] = 0x0B;
    want[0x1b39] = 255, want[0x1b3a] = 255, want[0x1b3b] = 240, want[0x1b3c] = 0;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 16; ++i) {
            std::size_t e = std::size_t(fieldEntryOffset(d, i));
            want[e] = std::uint8_t(config.storeLength[i][d]);
            if (isFieldTypeCode(want[e + 3]) && config.storeVarType[i][d] >= 0)
                want[e + 3] = std::uint8_t(config.storeEnabled[i][d] == 1 ? config.storeVarType[i][d]
                                                                          : config.storeVarType[i][d] + 128);
        }
    EXPECT_EQ(sim().deviceImage(), want);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(0, 0))], 6);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(0, 0)) + 3], 3);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(2, 3)) + 3], 131);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(1, 5))], 4);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(1, 5)) + 3], 255);
    EXPECT_EQ(want[std::size_t(fieldEntryOffset(3, 9)) + 3], 40);

    // The screen text, which stays with the program.
    EXPECT_EQ(bytesOf(screenText, 5), (Bytes{0x83, '&', 0x80, 0x82, ' '}));
    EXPECT_EQ(Form1->cells[4]->Caption.get(), " ");
}

TEST_F(ProtocolTransfer, ProgrammingWithoutAnImageSendsNothing) {
    fillModel();
    Form1->tt1->Click();
    EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"main 6"});
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_FALSE(Form6->Visible);
    EXPECT_TRUE(Form1->Serial1->Active); // left open
    EXPECT_TRUE(sim().waitUntil([&] { return sim().linkOpen(); }, 1000ms));
    ProtocolSetup::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(sim().receivedBytes().empty());
    // The buffers are built all the same.
    EXPECT_EQ(setupBlock[SETUP_MARK_P_OFFSET], 'P');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(setupBlock) + 0x10), "Kasse 1.vkm");
}

// The device keeps its port as two two-digit numbers. A port it cannot hold, whether from a text
// file, a read-back or the model, is refused with a message naming it before anything is touched
// or sent; the text file keeps it as read. 9999 still goes whole.
TEST_F(ProtocolTransfer, APortTheDeviceCannotHoldIsNeverProgrammed) {
    auto refusal = [](const String& port) {
        return "Der Port " + port +
               " liegt außerhalb des Bereichs 0..9999, den das Gerät speichern kann. Es wurde nichts "
               "programmiert. Bitte unter \"IP Adresse\" einen Port von 0 bis 9999 eingeben."_cp;
    };
    auto expectRefused = [&](const String& port) {
        const Bytes setupBefore = bytesOf(setupBlock, 128),
                    imageBefore = bytesOf(deviceImage, DEVICE_IMAGE_SIZE);
        ProtocolSetup::recorder().clear();
        sim().clearRecord();
        Form1->tt1->Click();
        ProtocolSetup::pumpUntil([] { return false; }, 200);
        EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{refusal(port)});
        EXPECT_TRUE(sim().receivedBytes().empty());
        EXPECT_FALSE(sim().linkOpen());
        EXPECT_EQ(deviceJob, JOB_IDLE);
        EXPECT_FALSE(Form1->Timer1->Enabled);
        EXPECT_FALSE(Form6->Visible);
        EXPECT_EQ(bytesOf(setupBlock, 128), setupBefore);
        EXPECT_EQ(bytesOf(deviceImage, DEVICE_IMAGE_SIZE), imageBefore);
    };

    // A configuration text file with the port 12345.
    ProtocolSetup::loadPatternImage();
    ScreenCaptions captions;
    config.devicePort = 12345;
    {
        std::ofstream out("plan.vkm", std::ios::binary);
        writeConfigText(out, "", captions);
    }
    config.devicePort = 0;
    ProtocolSetup::recorder().answerNextFileDialog(
        platform::ansiPath((std::filesystem::current_path() / "plan.vkm").string()));
    Form1->oeffnen1->Click();
    ASSERT_EQ(config.devicePort, 12345);
    EXPECT_EQ(Form1->Label34->Caption.get(), "12345");
    ProtocolSetup::loadPatternImage(); // the file named no image
    {
        SCOPED_TRACE("from the text file");
        expectRefused("12345");
    }
    ProtocolSetup::recorder().answerNextFileDialog(
        platform::ansiPath((std::filesystem::current_path() / "again.vkm").string()));
    Form1->Speichernunter1->Click();
    std::ifstream again("again.vkm", std::ios::binary);
    std::string line;
    for (int n = 1; n <= 129 && std::getline(again, line); ++n) {
    }
    EXPECT_EQ(line, "12345") << "line 129 of the text file";

    for (int port : {10000, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(port);
        config.devicePort = port;
        Form1->splitPortDigits(port);
        expectRefused(IntToStr(port));
    }

    // A read-back of a device that holds 123 and 45 shows 12345.
    Bytes setup = DeviceSimulator::patternSetup();
    setup[SETUP_DEVICE_PORT] = 123;
    setup[SETUP_DEVICE_PORT + 1] = 45;
    sim().setSetupBlock(setup);
    readBackAndWait();
    // The last acknowledgements reach the device after the model is filled.
    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));
    ASSERT_EQ(config.devicePort, 12345);
    EXPECT_EQ(Form1->Label34->Caption.get(), "12345");
    {
        SCOPED_TRACE("from a read-back");
        expectRefused("12345");
    }

    // The largest port the device holds goes out whole.
    ProtocolSetup::recorder().clear();
    sim().clearRecord();
    config.devicePort = 9999;
    Form1->splitPortDigits(9999);
    programAndWait();
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));
    EXPECT_EQ(sim().setupBlock()[SETUP_DEVICE_PORT], 99);
    EXPECT_EQ(sim().setupBlock()[SETUP_DEVICE_PORT + 1], 99);
}

// Extended POS lengths beyond their text or slot are bounded: the slot is never overrun and
// programming goes on.
TEST_F(ProtocolTransfer, ExtendedPosTextsAreClippedToTextAndSlot) {
    std::memset(deviceImage + EXTENDED_POS_OFFSET, 0xEE, EXTENDED_POS_SIZE);
    deviceImage[EXTENDED_POS_FLAG] = 1;
    config.posExtStartText = "A~B";
    config.posExtStartLength = 3;
    config.posExtEndText = "short";
    config.posExtEndLength = 200; // more than the text
    config.posExtKeyword[0] = std::string(20, 'k');
    config.posExtKeywordLength[0] = 20; // more than the 14 of the slot
    config.posExtKeywordAction[0] = 5;
    config.posExtKeyword[1] = "ab";
    config.posExtKeywordLength[1] = -3;
    config.posExtLimit40 = 1;
    config.posExtShowHeader = 1;
    config.posExtBlankMax = 20;
    config.posExtBlankMode = 1;
    Form1->tt1->Click(); // no image loaded: the buffers are built, nothing is sent
    ASSERT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"main 6"});

    const std::uint8_t* s = deviceImage + EXTENDED_POS_OFFSET;
    EXPECT_EQ(bytesOf(s, 5), (Bytes{3, 'A', 0, 'B', 0}));
    EXPECT_EQ(bytesOf(s + 0x1d, 4), (Bytes{1, 1, 1, 5}));
    EXPECT_EQ(bytesOf(s + 0x21, 6), (Bytes{'s', 'h', 'o', 'r', 't', 0}));
    EXPECT_EQ(s[0x3d], 0xEE); // not ours
    EXPECT_EQ(bytesOf(s + 0x3e, 2), (Bytes{20, 1}));
    EXPECT_EQ(s[0x40], 14);
    EXPECT_EQ(bytesOf(s + 0x41, 14), Bytes(14, 'k'));
    EXPECT_EQ(s[0x4f], 5);
    EXPECT_EQ(s[0x50], 0);
    EXPECT_EQ(bytesOf(s + 0x51, 14), Bytes(14, 0));
    EXPECT_EQ(s[0x70], 0);                                              // keywords 2..9: empty
    EXPECT_EQ(deviceImage[EXTENDED_POS_OFFSET + EXTENDED_POS_SIZE], 0); // past the section: untouched
}

TEST_F(ProtocolTransfer, ReadBackAcknowledgesEveryBlockAndDecodesTheImage) {
    Bytes image = DeviceSimulator::patternImage(), setupBytes = DeviceSimulator::patternSetup();
    image[EXTENDED_POS_FLAG] = 0;
    sim().setDeviceImage(image);
    Form1->Einlesen1->Click();
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(Form1->Speichernunter1->Tag, 1);
    EXPECT_EQ(Form6->Caption.get(), "main 18");
    EXPECT_EQ(Form6->ProgressBar1->Max.get(), 258);
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));

    // 258 acknowledgements and one CMD_READ_EEPROM, right after the acknowledgement of block 255.
    EXPECT_EQ(sim().receivedBytes(),
              bytesOf(CMD_READ_PROM) + repeat(ACK, 256) + bytesOf(CMD_READ_EEPROM) + repeat(ACK, 2));
    EXPECT_EQ(bytesOf(deviceImage, DEVICE_IMAGE_SIZE), image);
    EXPECT_EQ(bytesOf(setupBlock, 128), setupBytes);
    EXPECT_EQ(imageLoaded, 1);
    EXPECT_EQ(prefixDhcp, setupBytes[0x20]);
    EXPECT_EQ(bytesOf(gateway, 4), Bytes(setupBytes.begin() + 0x21, setupBytes.begin() + 0x25));
    EXPECT_EQ(dataOutputGroup[dataOutInterface], setupBytes[0x26]);
    EXPECT_EQ(dataOutputGroup[dataOutSuffixCount], setupBytes[0x2f]);
    EXPECT_EQ(bytesOf(dataOutputGroup + dataOutSuffix, 5),
              Bytes(setupBytes.begin() + 0x30, setupBytes.begin() + 0x35));
    EXPECT_EQ(dataOutputGroup[dataOutPreset], setupBytes[0x35]);
    EXPECT_EQ(keepAliveMinutes, setupBytes[0x36]);
    EXPECT_EQ(moduleNumber, setupBytes[0x37]);

    EXPECT_EQ(Form6->ProgressBar1->Position.get(), 257);
    EXPECT_EQ(Form6->Caption.get(), "main 9258");
    EXPECT_FALSE(Form6->Visible);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 258);
    EXPECT_FALSE(Form9->SpeedButton3->Enabled);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

// A setup programmed into the device and read back gives the model it came from.
TEST_F(ProtocolTransfer, AProgrammedSetupReadsBackIntoTheModel) {
    ProtocolSetup::loadPatternImage();
    deviceImage[EXTENDED_POS_FLAG] = 1;
    for (int d = 0; d < 4; ++d) deviceImage[IMG_DATA_SET_PRESENT + d] = d < 2 ? 1 : 0;
    fillModel();
    config.deviceBaudIndex = 8;
    config.deviceDataFormat = 1;
    config.holdTimeData = 30;
    config.posExtStartText = "Bon~1";
    config.posExtStartLength = 5;
    config.posExtKeyword[2] = "SUMME";
    config.posExtKeywordLength[2] = 5;
    config.posExtKeywordAction[2] = 6;
    config.storeVarType[4][1] = 2;
    config.storeEnabled[4][1] = 1;
    config.storeLength[4][1] = 8;
    programAndWait();
    ASSERT_TRUE(ProtocolSetup::messageTexts().empty());

    // Another setup in the program, then the device's comes back over it.
    zrf programmed = config;
    String name = configName;
    config = zrf{};
    std::memset(dataOutputGroup, 0, 16);
    prefixDhcp = 0;
    configName = "other";
    readBackAndWait();
    ASSERT_TRUE(ProtocolSetup::messageTexts().empty());

    EXPECT_EQ(config.deviceBaudIndex, 8);
    EXPECT_EQ(config.deviceDataFormat, 1);
    EXPECT_EQ(config.holdTimeData, 30);
    EXPECT_EQ(config.holdTimeRelay, 7);
    EXPECT_EQ(config.autoDstOff, 1);
    EXPECT_EQ(config.deviceHandshake, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(config.deviceIp[k], programmed.deviceIp[k]);
    EXPECT_EQ(config.devicePort, 4712);
    EXPECT_EQ(posSettings[posRegisterNo], 12);
    EXPECT_EQ(posSettings[posColour], 6);
    EXPECT_EQ(dataOutputGroup[dataOutPrefixCount], 2);
    EXPECT_EQ(prefixDhcp, 0x98);
    EXPECT_EQ(configName.substr(0, 5), "Kasse");
    EXPECT_EQ(config.storeVarType[4][1], 2);
    EXPECT_EQ(config.storeEnabled[4][1], 1);
    EXPECT_EQ(config.storeLength[4][1], 8);
    EXPECT_EQ(config.posExtStartText, "Bon~1");
    EXPECT_EQ(config.posExtKeyword[2], "SUMME");
    EXPECT_EQ(config.posExtKeywordAction[2], 6);
    EXPECT_TRUE(Form9->SpeedButton3->Enabled);
    (void)name;
}

// Silence, a rejection or a vanished device end programming without success; late bytes find
// the operation over.
TEST_F(ProtocolTransfer, ProgrammingFailures) {
    struct Case {
        const char* what;
        Fault fault;
        std::vector<String> messages;
        int deviceJobAfter;
    } cases[] = {
        {"silence after block 9",
         Fault::silence(Trigger::on(Operation::ProgramProm, 9)),
         {"main 12"},
         JOB_PROGRAM},
        {"rejection of block 100",
         Fault::reject(Trigger::on(Operation::ProgramProm, 100)),
         {"main 8"},
         JOB_PROGRAM},
        {"rejection of the first frame", Fault::reject(Trigger::step(1)), {"main 8"}, JOB_PROGRAM},
        {"rejection of the second frame",
         Fault::reject(Trigger::on(Operation::ProgramEeprom, -1)),
         {"main 8"},
         JOB_PROGRAM},
        {"device gone at block 50",
         Fault::vanish(Trigger::on(Operation::ProgramProm, 50)),
         {"main 12"},
         JOB_PROGRAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.reset();
        setup = std::make_unique<ProtocolSetup>();
        ProtocolSetup::loadPatternImage();
        // The configuration's currency, accepted in the ATM window over the image's own.
        atmVariant = 1;
        std::memcpy(deviceImage + IMG_CURRENCY_CODE, "CHF", 3);
        std::memcpy(currencyCode, "USD", 3);
        sim().addFault(c.fault);
        Form1->tt1->Click();
        ASSERT_TRUE(
            ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 6000));
        ProtocolSetup::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(ProtocolSetup::messageTexts(), c.messages);
        EXPECT_EQ(deviceJob, c.deviceJobAfter);
        EXPECT_FALSE(Form1->Timer1->Enabled);
        EXPECT_FALSE(Form1->Serial1->Active);
        EXPECT_FALSE(Form6->Visible);
        EXPECT_EQ(Form1->Timer1->Tag, 0);
        if (c.messages[0] == "main 8") {
            EXPECT_EQ(Form1->Serial1->Tag, 0);
        }
        // The image keeps the code programming sent: no earlier one comes back.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(deviceImage) + IMG_CURRENCY_CODE, 3), "USD");
    }
    std::memcpy(currencyCode, "EUR", 3);
}

// A read-back that fails leaves the image, the setup block and imageLoaded as they were; a block
// that comes while the time-out message is open is dropped.
TEST_F(ProtocolTransfer, AFailedReadBackKeepsTheImageTheUserHad) {
    ProtocolSetup::loadPatternImage();
    std::memset(deviceImage, 0x5A, DEVICE_IMAGE_SIZE);
    Bytes before = bytesOf(deviceImage, sizeof deviceImage),
          setupBefore = bytesOf(setupBlock, sizeof setupBlock);
    sim().addFault(
        Fault::silence(Trigger::on(Operation::ReadProm, 99))); // the ack of block 99 stays unanswered
    bool lateBlockSent = false;
    ProtocolSetup::recorder().onMessage = [&](const platform::testing::MessageRecord&) {
        std::size_t before = sim().sent().size();
        sim().send(Bytes(64, 0x77));
        lateBlockSent = sim().waitUntil([&] { return sim().sent().size() > before; }, 1000ms);
        ProtocolSetup::pumpUntil([] { return false; }, 100);
    };
    Form1->Einlesen1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 6000));
    ProtocolSetup::recorder().onMessage = nullptr;
    EXPECT_TRUE(lateBlockSent);
    EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"main 12"});
    EXPECT_EQ(deviceJob, JOB_READ_BACK);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
    EXPECT_FALSE(Form6->Visible);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(bytesOf(deviceImage, sizeof deviceImage), before);
    EXPECT_EQ(bytesOf(setupBlock, sizeof setupBlock), setupBefore);
    EXPECT_EQ(imageLoaded, 1);
    // 100 acknowledgements went out before the silence, none for the late block.
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_READ_PROM) + repeat(ACK, 100));
}

// Replies in pieces wait in the queue until they are whole; extra bytes in the same read are
// dropped, so two acknowledgements read together count as one.
TEST_F(ProtocolTransfer, SplitAndExtraBytesStillGiveTheWholeTransfer) {
    ProtocolSetup::loadPatternImage();
    sim().addFault(Fault::split(Trigger::onEvery(Operation::ProgramProm), {1}, 5ms));
    sim().addFault(Fault::extra(Trigger::on(Operation::ProgramEeprom, 0), ACK));
    programAndWait();
    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    EXPECT_EQ(sim().deviceImage(), bytesOf(deviceImage, DEVICE_IMAGE_SIZE));
    EXPECT_EQ(sim().receivedBytes().size(), 2 * 15 + 258 * 64u);

    sim().clearFaults();
    sim().clearRecord();
    std::memset(deviceImage, 0, DEVICE_IMAGE_SIZE);
    // Block 10 comes as 63 + 1 bytes; block 20 with 66 more bytes in the same write.
    sim().addFault(Fault::split(Trigger::on(Operation::ReadProm, 9), {63}, 20ms));
    sim().addFault(Fault::extra(Trigger::on(Operation::ReadProm, 19), Bytes(66, 0xAB)));
    readBackAndWait();
    ASSERT_TRUE(sim().waitForSteps(260, 2000ms));
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    EXPECT_EQ(bytesOf(deviceImage, DEVICE_IMAGE_SIZE), sim().deviceImage());
    EXPECT_EQ(sim().receivedBytes(),
              bytesOf(CMD_READ_PROM) + repeat(ACK, 256) + bytesOf(CMD_READ_EEPROM) + repeat(ACK, 2));
}

} // namespace
