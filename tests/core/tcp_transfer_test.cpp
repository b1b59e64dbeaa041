// The device command protocol over TCP/IP against the device simulator on a loopback address:
// programming and read-back, the other operations the TCP handler serves, replies that come in
// pieces, a device that goes away, the requests that always use the serial port, and sending
// without a connection.
#include "core/protocol.h"
#include "dialogs/info.h"
#include "dialogs/monitor.h"
#include "dialogs/progress.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"
#include "tests/support/tcp_fixture.h"
#include "tests/support/wire_bytes.h"

#include <chrono>
#include <cstring>
#include <fstream>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;
using platform::testing::whenModal;

using TcpTransfer = TcpLinkTest;

// The simulator's acknowledgement frame, used to build the byte sequence a read-back must send.
const Bytes ACK = DeviceSimulator::ackFrame();

// An image no block of which equals the simulator's own pattern.
void loadImage() {
    // Each byte is (i * 13 + i / 64) & 0xFF; for example, byte 64 is (832 + 1) & 0xFF = 65.
    for (std::size_t i = 0; i < 16384; ++i) deviceImage[i] = std::uint8_t((i * 13 + i / 64) & 0xFF);
    imageLoaded = 1;
}

// Writes size bytes of (i * 7 + 3) & 0xFF to a binary file in the current directory, replacing any
// earlier one: byte 0 is 3, byte 1 is 10, byte 37 is 262 & 0xFF = 6. The name is returned so it
// can be handed to a file dialog.
std::string writeFile(const std::string& name, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(char((i * 7 + 3) & 0xFF));
    return name;
}

TEST_F(TcpTransfer, ProgrammingEndsTheConnectionAndAReadBackOverANewOneBringsTheImageBack) {
    connectToSimulator();
    loadImage();
    // What the connection's end finds: it comes before the end wait and before the serial port
    // closes.
    int jobAtClose = -1;
    bool serialOpenAtClose = false;
    // The handler is wrapped, not replaced: the wrapper records the job and the serial port's
    // state, then calls the saved handler. The saved handler is put back before the second
    // connection.
    TSessionEvent closed = Form1->WSocket1->OnSessionClosed;
    Form1->WSocket1->OnSessionClosed = [&](TObject* s, unsigned short e) {
        jobAtClose = deviceJob;
        serialOpenAtClose = Form1->Serial1->Active;
        closed(s, e);
    };
    Form1->tt1->Click();
    Bytes image = bytesOf(deviceImage, 16384), setup = bytesOf(setupBlock, 128);
    ASSERT_TRUE(pumpUntil([] { return operationOver(); }, 15000));
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(jobAtClose, JOB_PROGRAM);
    EXPECT_TRUE(serialOpenAtClose);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    EXPECT_FALSE(Form6->Visible);
    // The simulator counts 260 steps. The read-back below also takes 260: 1 command and 256
    // acknowledgements for 64-byte blocks of the 16384-byte image, then 1 command and 2
    // acknowledgements for the 128-byte setup.
    EXPECT_EQ(sim->stepCount(), 260u);
    EXPECT_EQ(sim->deviceImage(), image);
    EXPECT_EQ(sim->setupBlock(), setup);
    // The serial simulator received nothing, so the whole programming went over the socket.
    EXPECT_TRUE(serialSim->receivedBytes().empty());

    Form1->WSocket1->OnSessionClosed = closed;
    connectToSimulator();
    sim->clearRecord();
    // The model is zeroed so the comparison below proves the bytes came back from the device.
    std::memset(deviceImage, 0, 16384);
    Form1->Einlesen1->Click();
    ASSERT_TRUE(pumpUntil([] { return operationOver(); }, 15000));
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 258);
    EXPECT_EQ(bytesOf(deviceImage, 16384), image);
    EXPECT_EQ(bytesOf(setupBlock, 128), setup);
    // The last acknowledgements reach the device after the model is filled.
    ASSERT_TRUE(sim->waitForSteps(260, 3s));
    EXPECT_EQ(sim->receivedBytes(),
              bytesOf(CMD_READ_PROM) + repeat(ACK, 256) + bytesOf(CMD_READ_EEPROM) + repeat(ACK, 2));
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clGreen); // a read-back keeps the connection
    EXPECT_FALSE(Form1->Serial1->Active);
}

TEST_F(TcpTransfer, FirmwareUploadEndsTheConnection) {
    connectToSimulator();
    // 16384 bytes in a file that the answered file dialog hands to the upload.
    std::string file = writeFile("vkm.ldr", 16384);
    recorder().answerNextFileDialog(file);
    Form1->Firmware1->Click();
    ASSERT_TRUE(pumpUntil([] { return operationOver(); }, 15000));
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(deviceJob, JOB_IDLE);
    std::ifstream in(file, std::ios::binary);
    // The expected firmware is read back from the file rather than regenerated, so it matches
    // whatever writeFile put there.
    Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sim->firmware(), expected);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_TRUE(sim->waitUntil([&] { return !sim->linkOpen(); }, 3s));
}

TEST_F(TcpTransfer, DeviceAndFirmwareInformationKeepTheConnection) {
    connectToSimulator();
    // A zero-terminated text; the message below shows only the part before the zero.
    const std::uint8_t text[] = {'V', 'K', 'M', ' ', '3', '.', '1', 0};
    sim->setFirmwareInfo(text);
    String name;
    whenModal([&](TForm& form) {
        // Read inside the modal action, while the dialog is still filled, before it is closed.
        name = Form7->Label2->Caption;
        form.Close();
    });
    Form1->ZRFInfo1->Click();
    ASSERT_TRUE(pumpUntil([] { return platform::testing::pendingModalActions() == 0; }, 5000));
    EXPECT_EQ(name, describeDeviceInfo(sim->setupBlock().data()).configName);
    // Device information reads only the setup block: one command and two acknowledgements, one for
    // each 64-byte half of 128 bytes.
    EXPECT_EQ(sim->receivedBytes(), bytesOf(CMD_READ_EEPROM) + ACK + ACK);

    Form1->FirmwareInfo1->Click();
    ASSERT_TRUE(pumpUntil([] { return !recorder().messages.empty(); }, 5000));
    EXPECT_EQ(messageTexts(), std::vector<String>{"VKM 3.1"});
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clGreen);
    EXPECT_TRUE(sim->linkOpen());
}

TEST_F(TcpTransfer, MonitorShowsEveryByteFromTheSocket) {
    connectToSimulator();
    Bytes bytes(40);
    // Values 0x30 to 0x57.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0x30 + i);
    int rows = 0;
    whenModal([&](TForm& form) {
        Form16->BitBtn3->userClick(); // resume
        sim->send(bytes, 7);
        pumpUntil([] { return Form16->ListView1->ItemCount() == 3 && monitorRowBytes == 8; }, 3000);
        rows = Form16->ListView1->ItemCount();
        form.Close();
    });
    Form1->Monitor1->Click();
    // 40 bytes fill 3 rows with 8 in the last, which fits 16 per row: 16 + 16 + 8. The third row
    // therefore holds bytes 32 to 39, values 0x50 to 0x57.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(monitorRowBytes, 8);
    EXPECT_EQ(Form16->ListView1->Item(2)->Caption, "50 51 52 53 54 55 56 57 ");
}

// TCP hands over what has come; a reply in pieces is put together before its step acts.
TEST_F(TcpTransfer, RepliesInPiecesArriveWhole) {
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        std::function<void()> start;
        std::size_t steps;
        bool opensWindow;
    } cases[] = {
        {"programming, the first acknowledgements byte by byte",
         {Fault::split(Trigger{1, 4, Operation::ProgramProm, {}}, {1})},
         [] { Form1->tt1->Click(); },
         260,
         false},
        {"read-back, block 0 as 40 + 24 and block 257 as 1 + 62 + 1",
         {Fault::split(Trigger::on(Operation::ReadProm, -1), {40}),
          Fault::split(Trigger::on(Operation::ReadEeprom, 0), {1, 62})},
         [] { Form1->Einlesen1->Click(); },
         260,
         false},
        {"device information in three pieces",
         {Fault::split(Trigger::on(Operation::ReadEeprom, -1), {10, 30})},
         [] { Form1->ZRFInfo1->Click(); },
         3,
         true},
        {"firmware information as 5 + 11",
         {Fault::split(Trigger::always(), {5})},
         [] { Form1->FirmwareInfo1->Click(); },
         1,
         false},
    };
    loadImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (Form1->FlatPanel1->Color != clGreen) connectToSimulator(); // programming ends it
        sim->clearFaults();
        sim->clearRecord();
        for (const Fault& f : c.faults) sim->addFault(f);
        recorder().messages.clear();
        // Only device information opens a window; the queued action closes it so the operation can
        // end.
        if (c.opensWindow) whenModal([](TForm& form) { form.Close(); });
        c.start();
        ASSERT_TRUE(pumpUntil([] { return operationOver(); }, 15000));
        EXPECT_EQ(deviceJob, JOB_IDLE);
        EXPECT_TRUE(sim->waitForSteps(c.steps, 3s));
        unsigned split = 0;
        // Counts the steps whose fault bits include a split.
        for (const Step& s : sim->steps()) split += (s.faults >> unsigned(FaultKind::Split)) & 1u;
        // Each read-back and information fault splits one step, so the count equals the fault
        // count. The programming fault's trigger spans four steps, so its single fault counts 4.
        EXPECT_EQ(split, c.faults.size() == 1 && c.steps == 260 ? 4u : unsigned(c.faults.size()));
        // No reply timed out, which would show as the timeout's 'main 12'.
        for (const String& m : messageTexts()) EXPECT_NE(m, "main 12");
        // Waits until every queued modal action has run, so none carries over into the next case.
        EXPECT_TRUE(pumpUntil([] { return platform::testing::pendingModalActions() == 0; }, 3000));
    }
    // The programmed image, read back whole.
    EXPECT_EQ(bytesOf(deviceImage, 16384), sim->deviceImage());
}

// A reply that stopped half-way belongs to its own exchange: after the time-out, the next request's
// reply is taken from its first byte.
TEST_F(TcpTransfer, HalfAReplyLeftByATimeOutDoesNotSpoilTheNextOperation) {
    connectToSimulator();
    // Step 1 gets no answer from the simulator; the test sends 40 bytes of the 64-byte block
    // itself, so the reply stops part-way.
    sim->addFault(Fault::silence(Trigger::step(1)));
    Form1->Einlesen1->Click();
    sim->send(Bytes(40, 0xEE)); // the start of block 0, then nothing
    ASSERT_TRUE(sim->waitUntil([&] { return sim->sentBytes().size() == 40; }, 3s));
    // Pumps events for 50 ms, with a condition never met, so the 40 bytes reach the application
    // before the timeout fires.
    pumpUntil([] { return false; }, 50);
    Form1->Timer1->fire(); // the reply time-out, without its two seconds
    EXPECT_EQ(messageTexts(), std::vector<String>{"main 12"});

    sim->clearFaults();
    sim->clearRecord();
    Form1->Einlesen1->Click();
    ASSERT_TRUE(pumpUntil([] { return operationOver(); }, 15000));
    EXPECT_EQ(deviceJob, JOB_IDLE);
    // A whole read-back after the aborted one; had the 40 stale bytes been kept in front of the
    // new reply, the blocks would be shifted and the image would not match.
    EXPECT_EQ(bytesOf(deviceImage, 16384), sim->deviceImage());
}

TEST_F(TcpTransfer, DeviceDroppingTheConnectionMidTransferEndsInTheTimeOut) {
    connectToSimulator();
    loadImage();
    // The simulator vanishes at programming step 100.
    sim->addFault(Fault::vanish(Trigger::on(Operation::ProgramProm, 100)));
    Form1->tt1->Click();
    ASSERT_TRUE(pumpUntil([] { return Form1->FlatPanel1->Color == clRed; }, 5000));
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    // The lamp turns red as the link ends, while the progress window stays up until the reply
    // timeout. Then the message appears, the window hides, the serial port is closed and the
    // timer's tag is back at 0.
    EXPECT_TRUE(Form6->Visible);
    ASSERT_TRUE(pumpUntil([] { return !recorder().messages.empty(); }, 5000));
    EXPECT_EQ(messageTexts(), std::vector<String>{"main 12"});
    EXPECT_FALSE(Form6->Visible);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
}

// The clock, video and character set frames always go to the serial port, whose replies the serial
// handler drops while TCP/IP is chosen; an acknowledgement on the socket is no step here either.
TEST_F(TcpTransfer, SerialOnlyRequestsEndByTheTimeOutInTcpMode) {
    std::string font = writeFile("font.zsz", 3584);
    struct Case {
        const char* what;
        std::function<void()> start;
        CommandFrame frame;
    } cases[] = {
        {"clock", [] { Form1->RLXUhrsetzen1->Click(); }, CMD_SET_CLOCK},
        {"video settings", [] { sendVideoRequest(VideoSettings{}); }, CMD_FLASH_VIDEO},
        {"character set",
         [&] {
             recorder().answerNextFileDialog(font);
             Form1->Zeichensatzladen1->Click();
         },
         CMD_FLASH_FONT},
    };
    connectToSimulator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder().messages.clear();
        sim->clearRecord();
        serialSim->clearRecord();
        c.start();
        EXPECT_TRUE(serialSim->waitUntil([&] { return serialSim->receivedBytes() == bytesOf(c.frame); }, 3s));
        sim->send(ACK);
        ASSERT_TRUE(pumpUntil([] { return !recorder().messages.empty(); }, 5000));
        EXPECT_EQ(messageTexts(), std::vector<String>{"main 12"});
        EXPECT_TRUE(sim->receivedBytes().empty());
        EXPECT_EQ(serialSim->receivedBytes(), bytesOf(c.frame)); // nothing after the frame
        // The connection stays up through the timeout.
        EXPECT_EQ(Form1->FlatPanel1->Color.get(), clGreen);
    }
}

TEST_F(TcpTransfer, ARequestWithoutAConnectionShowsTheSocketsErrorThenTimesOut) {
    chooseTcp();
    recorder().messages.clear();
    Application->guard([] { Form1->ZRFInfo1->Click(); }); // as the menu's event boundary does
    EXPECT_EQ(messageTexts(), std::vector<String>{"Socket nicht verbunden."});
    // The job stays set after the failed send, so the reply timeout later adds 'main 12' as the
    // second message.
    EXPECT_EQ(deviceJob, JOB_DEVICE_INFO);
    ASSERT_TRUE(pumpUntil([] { return recorder().messages.size() == 2; }, 5000));
    EXPECT_EQ(messageTexts().back(), "main 12");
    EXPECT_FALSE(Form1->Serial1->Active);
}

} // namespace
