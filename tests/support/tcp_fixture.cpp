#include "tests/support/tcp_fixture.h"

#include "dialogs/login.h"
#include "platform/netinfo.h"
#include "platform/wsocket.h"

#include <random>
#include <sstream>

namespace testsupport {

void TcpLinkTest::SetUp() {
    previousFolder_ = std::filesystem::current_path();
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("vkm-tcp-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);

    useSerialLink = 1;
    deviceJob = 0;
    replyThreshold = 0;
    platform::testing::replaceHostLookup(
        [](String& name) {
            name = "testhost";
            return true;
        },
        [](const String&) {
            return TIPv4Address{10, 1, 2, 3};
        });

    recorder().clear();
    createProgramWindows(); // without a language file: its message is not this test's
    recorder().clear();
    for (int i = 0; i < MAIN_MESSAGE_COUNT; ++i) mainMessages[std::size_t(i)] = "main " + std::to_string(i);
    loginMessages[TXT_LOGIN_INVALID] = "login 0";
    sim = DeviceSimulator::startTcp(DeviceSimulator::loopbackAddressForProcess());
    ASSERT_TRUE(sim);
}

void TcpLinkTest::TearDown() {
    Application->destroyForms();
    sim.reset();
    platform::testing::replaceHostLookup({}, {});
    recorder().clear();
    std::filesystem::current_path(previousFolder_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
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
    ASSERT_EQ(Form1->FlatPanel1->Color.get(), clGreen);
    ASSERT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, std::chrono::seconds(3)));
    recorder().messages.clear();
}

} // namespace testsupport
