// The device requests besides programming, against the device simulator at COM1: what each
// puts on the wire, what the program shows, the file rules of the uploads, and bytes that come
// when no operation wants them.
#include "dialogs/info.h"
#include "dialogs/progress.h"
#include "dialogs/video.h"
#include "serial/Serial.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const Bytes ACK = DeviceSimulator::ackFrame();

class ProtocolRequests : public ::testing::Test {
protected:
    void SetUp() override { setup = std::make_unique<ProtocolSetup>(); }
    void TearDown() override { setup.reset(); }
    DeviceSimulator& sim() { return setup->device(); }
    // Lets the loop run a while, for things that must not happen.
    static void idle(int ms = 150) {
        ProtocolSetup::pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<ProtocolSetup> setup;
};

TEST_F(ProtocolRequests, DeviceInformationFillsTheWindowAndShowsItAfterTheDelay) {
    Bytes setupBytes(128, 0);
    const std::uint8_t net[] = {10, 0, 0, 7, 0x12, 0x68};
    std::memcpy(setupBytes.data() + 0x02, net, 6);
    std::memcpy(setupBytes.data() + 0x10, "Filiale-Nord.vkm", 16);
    const std::uint8_t date[] = {5, 3, 26, 9, 4};
    std::memcpy(setupBytes.data() + 0x3a, date, 5);
    std::memcpy(setupBytes.data() + 0x6a, "ZV 4.2", 6);
    sim().setSetupBlock(setupBytes);

    String shown[4];
    bool wasModal = false;
    platform::testing::whenModal([&](TForm& form) {
        wasModal = &form == Form7;
        shown[0] = Form7->Label2->Caption;
        shown[1] = Form7->Label4->Caption;
        shown[2] = Form7->Label6->Caption;
        shown[3] = Form7->Label7->Caption;
        form.Close();
    });
    Form1->ZRFInfo1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return platform::testing::pendingModalActions() == 0; }, 5000));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shown[0], "Filiale-Nord.vk");
    EXPECT_EQ(shown[1], "05.03.26  09:04");
    EXPECT_EQ(shown[2], "10.0.0.7 : 4712");
    EXPECT_EQ(shown[3], "ZV 4.2");
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_READ_EEPROM) + ACK + ACK);
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 2);
    EXPECT_FALSE(Form1->Timer2->Enabled);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

TEST_F(ProtocolRequests, FirmwareInformationShowsTheTextWithoutDrainingOrAcknowledging) {
    const std::uint8_t text[] = {'V', 'K', 'M', ' ', '2', 0, 'x', 'y'};
    sim().setFirmwareInfo(text);
    Form1->Timer1->Tag = 77;
    Form1->FirmwareInfo1->Click();
    EXPECT_EQ(Form1->Timer1->Tag, 77); // the request leaves the block counter alone
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 5000));
    EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"VKM 2"});
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_FIRMWARE_INFO));
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_FALSE(Form1->Serial1->Active);
}

TEST_F(ProtocolRequests, SetClockSendsTheDigitsOfTheLocalTimeAndLeavesThePortOpen) {
    TLocalTime before = localTimeNow();
    Form1->RLXUhrsetzen1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([&] { return !sim().clockBlock().empty(); }, 3000));
    TLocalTime after = localTimeNow();
    Bytes block = sim().clockBlock();
    ASSERT_EQ(block.size(), 64u);
    auto digits = [](const TLocalTime& t) {
        char s[40];
        std::snprintf(s, sizeof s, "%02d%02d%02d%02d%02d%02d", t.day, t.month, t.year % 100, t.hour, t.minute,
                      t.second);
        return std::string(s);
    };
    std::string sent(block.begin(), block.begin() + 12);
    EXPECT_TRUE(sent.substr(0, 10) == digits(before).substr(0, 10) ||
                sent.substr(0, 10) == digits(after).substr(0, 10))
        << sent;
    EXPECT_TRUE(sent[10] >= '0' && sent[10] <= '5' && sent[11] >= '0' && sent[11] <= '9') << sent;
    // The device's acknowledgement ends the job, when the program gets to it.
    EXPECT_TRUE(ProtocolSetup::pumpUntil([] { return deviceJob == JOB_IDLE; }, 5000));
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_TRUE(Form1->Serial1->Active);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

// The block carries what the request was given, not what the dialog shows when the device accepts.
TEST_F(ProtocolRequests, VideoSettingsGoOutAsTheRequestTookThem) {
    VideoSettings v;
    v.brightness = 200;
    v.contrast = 7;
    v.chroma = 0;
    v.luma = 4096;
    v.testPicture = true;
    v.colourAuto = true;
    v.pllAuto = true;
    Form10->Edit1->Text = "100";
    Form10->CheckBox1->Checked.setQuietly(true);
    sendVideoRequest(v);
    ASSERT_TRUE(ProtocolSetup::pumpUntil([&] { return !sim().videoBlock().empty(); }, 3000));
    Bytes block = sim().videoBlock();
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 11), (Bytes{200, 7, 0, 0, 0x10, 0x00, 0, 1, 0, 1, 1}));
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_FLASH_VIDEO) + block);
    // The device's acknowledgement ends the job, when the program gets to it.
    EXPECT_TRUE(ProtocolSetup::pumpUntil([] { return deviceJob == JOB_IDLE; }, 5000));
    EXPECT_TRUE(Form1->Serial1->Active);
}

// With nothing running, whatever the device sends is read and dropped, and nothing goes back.
TEST_F(ProtocolRequests, FusesAndLateBytesGetNoAnswer) {
    Form1->SetAVRFuses1->Click();
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_FALSE(Form6->Visible);
    ASSERT_TRUE(sim().waitForSteps(1, 2000ms));
    sim().send(ACK + Bytes(64, 0x33));
    ASSERT_TRUE(sim().waitUntil([&] { return sim().sent().size() >= 2; }, 2000ms));
    idle(300);
    EXPECT_TRUE(ProtocolSetup::pumpUntil([] { return Form1->Serial1->inQueueCount() == 0; }, 3000));
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_SET_FUSES));
    EXPECT_TRUE(Form1->Serial1->Active);
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

// A device that answers a clock frame with something else is ignored until the time-out.
TEST_F(ProtocolRequests, AWrongReplyToTheClockFrameEndsInTheTimeOut) {
    sim().addFault(Fault::reject(Trigger::step(1)));
    Form1->RLXUhrsetzen1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 5000));
    EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"main 12"});
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_SET_CLOCK));
    EXPECT_EQ(deviceJob, JOB_SET_CLOCK);
    EXPECT_FALSE(Form1->Serial1->Active);
}

// With TCP/IP chosen, the serial link still carries the clock frame, but the serial handler
// drops the answer: the operation ends by the time-out.
TEST_F(ProtocolRequests, SerialRepliesAreDroppedWhileTcpIsChosen) {
    useSerialLink = 0;
    Form1->RLXUhrsetzen1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return !ProtocolSetup::recorder().messages.empty(); }, 5000));
    EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"main 12"});
    ASSERT_TRUE(sim().waitForSteps(1, 1000ms));
    EXPECT_EQ(sim().steps()[0].reply, ACK);
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_SET_CLOCK)); // no clock block followed
    useSerialLink = 1;
}

TEST_F(ProtocolRequests, CharacterSetMustBeExactly3584Bytes) {
    for (std::size_t size : {3583u, 3585u, 0u}) {
        SCOPED_TRACE(size);
        ProtocolSetup::recorder().answerNextFileDialog(ProtocolSetup::writeFile("font.zsz", size));
        Form1->Zeichensatzladen1->Click();
        EXPECT_FALSE(Form1->Serial1->Active);
        EXPECT_EQ(deviceJob, JOB_IDLE);
        EXPECT_FALSE(Form6->Visible);
    }
    ProtocolSetup::recorder().cancelNextFileDialog();
    Form1->Zeichensatzladen1->Click();
    EXPECT_FALSE(Form1->Serial1->Active);
    ASSERT_EQ(ProtocolSetup::recorder().fileDialogs.size(), 4u);
    EXPECT_EQ(ProtocolSetup::recorder().fileDialogs[0].filter, "Zeichensatz (*.zsz)|*.zsz");
    EXPECT_EQ(ProtocolSetup::recorder().fileDialogs[0].initialDir, String(startDirectory));
    idle(50);
    EXPECT_TRUE(sim().receivedBytes().empty());
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());

    std::string path = ProtocolSetup::writeFile("font.zsz", 3584);
    ProtocolSetup::recorder().answerNextFileDialog(path);
    Form1->Zeichensatzladen1->Click();
    EXPECT_EQ(Form6->Caption.get(), "main 21");
    EXPECT_EQ(Form6->ProgressBar1->Max.get(), 56);
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 10000));
    Bytes file(3584);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = std::uint8_t((i * 7 + 3) & 0xFF);
    EXPECT_EQ(sim().fontImage(), file);
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_FLASH_FONT) + file);
    EXPECT_EQ(Form6->ProgressBar1->Position.get(), 56);
    EXPECT_EQ(Form6->Caption.get(), "main 1056");
    EXPECT_FALSE(Form6->Visible);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

TEST_F(ProtocolRequests, FirmwareFileSizesDecideThePages) {
    struct Case {
        std::size_t size;
        int blocks; // 0: refused
    } cases[] = {{100, 256}, {16384, 256}, {16385, 512}, {32767, 512}, {32768, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        setup.reset();
        setup = std::make_unique<ProtocolSetup>();
        firmwarePages = 9;
        std::memset(firmwareImage, 0xEE, sizeof firmwareImage);
        ProtocolSetup::recorder().answerNextFileDialog(ProtocolSetup::writeFile("fw.ldr", c.size));
        Form1->Firmware1->Click();
        if (c.blocks == 0) {
            EXPECT_EQ(firmwarePages, 9);
            EXPECT_FALSE(Form1->Serial1->Active);
            EXPECT_EQ(deviceJob, JOB_IDLE);
            EXPECT_EQ(firmwareImage[0], 0); // cleared, as for a file that is too large
            idle(50);
            EXPECT_TRUE(sim().receivedBytes().empty());
            continue;
        }
        EXPECT_EQ(Form6->ProgressBar1->Max.get(), c.blocks);
        EXPECT_EQ(Form6->Caption.get(), "main 24");
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
        Bytes expected(std::size_t(c.blocks) * 64, 0);
        for (std::size_t i = 0; i < c.size; ++i) expected[i] = std::uint8_t((i * 7 + 3) & 0xFF);
        EXPECT_EQ(sim().firmware(), expected);
        EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_FLASH_FIRMWARE) + expected);
        EXPECT_EQ(Form6->ProgressBar1->Position.get(), c.blocks);
        EXPECT_EQ(Form6->Caption.get(), "main 11" + std::to_string(c.blocks));
        EXPECT_FALSE(Form1->Serial1->Active);
        EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
    }
}

// A FIFO (or any file that is no regular file) picked in the file dialog is refused like a
// file that cannot be opened: opening it to read would wait for a writer, with the window frozen.
TEST_F(ProtocolRequests, UploadFilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        TMenuItem* item;
    } cases[] = {{"character set", Form1->Zeichensatzladen1}, {"firmware", Form1->Firmware1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = (std::filesystem::current_path() / "upload.fifo").string();
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Should the click hang in the open, a writer comes after a while and lets it go on.
        std::atomic<bool> clicked{false}, readerWaited{false};
        std::thread rescue([&] {
            for (int i = 0; i < 40 && !clicked; ++i) std::this_thread::sleep_for(50ms);
            if (clicked) return;
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerWaited = true;
                ::close(fd);
            }
        });
        ProtocolSetup::recorder().answerNextFileDialog(fifo);
        c.item->Click();
        clicked = true;
        rescue.join();
        EXPECT_FALSE(readerWaited) << "the click waited for a writer";
        EXPECT_FALSE(Form1->Serial1->Active);
        EXPECT_EQ(deviceJob, JOB_IDLE);
        std::filesystem::remove(fifo);
    }
    idle(50);
    EXPECT_TRUE(sim().receivedBytes().empty());
}

} // namespace

namespace {

// The drain empties the queue, however full, and lets window messages run for more than 10 ms.
TEST_F(ProtocolRequests, DrainEmptiesTheQueueInPortionsAndLetsMessagesRun) {
    Form1->Serial1->Active = true;
    ASSERT_TRUE(sim().waitUntil([&] { return sim().linkOpen(); }, 2000ms));
    sim().send(Bytes(3000, 0x44));
    // No message runs meanwhile, so no receive event takes them.
    ASSERT_TRUE(sim().waitUntil([&] { return Form1->Serial1->inQueueCount() >= 3000; }, 3000ms));
    // A receive event during the drain's wait leaves the bytes alone: only the drain takes them.
    deviceJob = JOB_DEVICE_INFO;
    replyThreshold = 1 << 30;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    std::uint32_t start = GetTickCount();
    Form1->drainSerialInput();
    EXPECT_GT(GetTickCount() - start, 10u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Form1->Serial1->inQueueCount(), 0);
    EXPECT_TRUE(sim().receivedBytes().empty());
}

TEST_F(ProtocolRequests, VideoMenuShowsTheDialogAndTheHiddenButtonSetsTheFuses) {
    TForm* shown = nullptr;
    platform::testing::whenModal([&](TForm& form) {
        shown = &form;
        form.Close();
    });
    Form1->Videosignal1->Click();
    EXPECT_EQ(shown, Form10);
    EXPECT_TRUE(sim().receivedBytes().empty());

    Form1->Button2->Click();
    ASSERT_TRUE(sim().waitForSteps(1, 2000ms));
    EXPECT_EQ(sim().receivedBytes(), bytesOf(CMD_SET_FUSES));
    EXPECT_EQ(replyThreshold, WAIT_ACK);
}

} // namespace
