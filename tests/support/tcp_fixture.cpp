/*
 * A gtest fixture for the TCP link. SetUp resets the link state and replaces the host lookup with
 * the name "testhost" and address 10.1.2.3. It also replaces the interface list with an empty one,
 * links a pty simulator at COM1, creates the windows, fills the message tables, selects COM1 and
 * starts a TCP simulator on a loopback address. TearDown destroys the forms first, then the
 * simulators and port folder, resets the platform hooks and leaves the working folder last. The
 * helpers drive the windows as a user does.
 */
#include "tests/support/tcp_fixture.h"

#include "dialogs/login.h"
#include "platform/netinfo.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sstream>

namespace testsupport {

void TcpLinkTest::SetUp() {
    workingFolder_.emplace("vkm-tcp-");

    resetLinkState();
    platform::testing::replaceHostLookup(
        [](String& name) {
            name = "testhost";
            return true;
        },
        [](const String&) {
            return TIPv4Address{10, 1, 2, 3};
        });
    // No interface of its own: the name lookup above gives the PC's address.
    platform::testing::replaceInterfaces([] { return std::vector<TNetInterface>{}; });

    recorder().clear();
    ports_ = std::make_unique<PortFolder>();
    serialSim = DeviceSimulator::startPty();
    ports_->link(1, serialSim->slavePath());
    ports_->rescan();
    createProgramWindows(); // without a language file: its message is not this test's
    recorder().clear();
    // Entry i of the main table reads "main i"; of the login table only the invalid-login entry is
    // set.
    for (int i = 0; i < MAIN_MESSAGE_COUNT; ++i) mainMessages[std::size_t(i)] = "main " + std::to_string(i);
    loginMessages[TXT_LOGIN_INVALID] = "login 0";
    Form1->Serial1->COMPort = 1;
    // A fatal assertion here ends SetUp, and gtest then skips the test body.
    ASSERT_EQ(Form1->Serial1->COMPort.get(), 1);
    sim = DeviceSimulator::startTcp(DeviceSimulator::loopbackAddressForProcess());
    // A null simulator fails the setup before any test runs.
    ASSERT_TRUE(sim);
}

void TcpLinkTest::TearDown() {
    Application->destroyForms();
    sim.reset();
    serialSim.reset();
    ports_.reset();
    // The hooks replaced in SetUp are reset with empty functions.
    platform::testing::replaceHostLookup({}, {});
    platform::testing::replaceInterfaces({});
    recorder().clear();
    workingFolder_.reset();
}

std::vector<String> TcpLinkTest::messageTexts() {
    std::vector<String> texts;
    for (const auto& m : recorder().messages) texts.push_back(m.text);
    return texts;
}

std::vector<String> TcpLinkTest::octets(const std::string& address) {
    std::vector<String> parts;
    std::stringstream in(address);
    for (String part; std::getline(in, part, '.');) parts.push_back(part);
    return parts;
}

void TcpLinkTest::chooseTcp() {
    Form1->RadioButton2->Checked = true;
}

void TcpLinkTest::connectThroughDialog(const std::string& address) {
    std::vector<String> parts = octets(address);
    // The handler is registered before the menu click that opens the modal dialog. It captures the
    // octets by value because it runs later, when the dialog appears.
    platform::testing::whenModal([parts](TForm&) {
        TFlatEdit* fields[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3, Form15->FlatEdit4};
        for (int i = 0; i < 4; ++i) fields[i]->userType(parts[std::size_t(i)]);
        Form15->FlatButton1->Click();
    });
    Form1->Einstellungen1->Click();
}

void TcpLinkTest::connectToSimulator() {
    chooseTcp();
    connectThroughDialog(sim->address());
    // The lamp is checked first, then the simulator's side is given up to 3 s to see the link
    // open.
    ASSERT_EQ(Form1->FlatPanel1->Color.get(), clGreen);
    ASSERT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, std::chrono::seconds(3)));
    // Messages from connecting are dropped, so a test sees only its own.
    recorder().messages.clear();
}

bool TcpLinkTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

bool TcpLinkTest::operationOver() {
    // Either condition ends the wait: the job back at 0, or the reply timer off.
    return deviceJob == 0 || !Form1->Timer1->Enabled;
}

} // namespace testsupport
