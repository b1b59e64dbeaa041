// "Local IP" read from the system's own interface list. This test program runs in a network
// namespace of its own (private_network.sh), so the interfaces here are the ones this test makes,
// never the host's.
#include "app/program.h"
#include "core/main.h"
#include "platform/netinfo.h"
#include "platform/testing.h"
#include "tests/support/private_network.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::testing::DialogRecorder;

class LocalAddressOfThisNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(testsupport::foreignInterfaces({}), "") << "not in a private network namespace";
        // The host name maps to a loopback address, as on Debian.
        platform::testing::replaceHostLookup(
            [](String& name) {
                name = "pc-7";
                return true;
            },
            [](const String&) {
                return TIPv4Address{127, 0, 1, 1};
            });
        folder_.emplace("vkm-localip-");
        DialogRecorder::instance().clear();
        createProgramWindows();
        DialogRecorder::instance().clear(); // the start-up's own message about "language.txt"
    }
    void TearDown() override {
        // Deleting one end of a veth pair deletes both; the next test finds only loopback again.
        for (const std::string& link : made_) testsupport::runProgram({"ip", "link", "del", link});
        Application->destroyForms();
        folder_.reset();
        platform::testing::replaceHostLookup({}, {});
    }
    // A veth pair `name` / `peer`, removed again after the test.
    ::testing::AssertionResult vethPair(const std::string& name, const std::string& peer) {
        ::testing::AssertionResult made = ip({"link", "add", name, "type", "veth", "peer", "name", peer});
        if (made) made_.push_back(name);
        return made;
    }
    // Runs `ip` with these arguments; false, saying which, when it fails.
    static ::testing::AssertionResult ip(std::vector<std::string> args) {
        args.insert(args.begin(), "ip");
        if (testsupport::runProgram(args) == 0) return ::testing::AssertionSuccess();
        std::string line;
        for (const std::string& a : args) line += a + " ";
        return ::testing::AssertionFailure() << "failed: " << line;
    }

private:
    std::optional<testsupport::WorkingFolder> folder_;
    std::vector<std::string> made_;
};

// Loopback, then a card that is down, then one that is up (its peer down: up without a carrier).
TEST_F(LocalAddressOfThisNamespace, IsTheFirstUpInterfaceNotTheHostNamesLoopbackAddress) {
    ASSERT_TRUE(vethPair("vl1", "vl2"));
    ASSERT_TRUE(ip({"addr", "add", "10.78.1.1/24", "dev", "vl1"}));
    ASSERT_TRUE(vethPair("vl3", "vl4"));
    ASSERT_TRUE(ip({"addr", "add", "10.78.2.1/24", "dev", "vl3"}));
    ASSERT_TRUE(ip({"addr", "add", "10.78.2.9/24", "dev", "vl3"})); // a second address: not shown
    ASSERT_TRUE(ip({"link", "set", "vl3", "up"}));

    std::vector<String> seen;
    for (const TNetInterface& i : ipv4Interfaces()) {
        const TIPv4Address& a = i.address;
        seen.push_back(i.name + " " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                       std::to_string(a[2]) + "." + std::to_string(a[3]) + (i.up ? " up" : " down") +
                       (i.loopback ? " loopback" : ""));
    }
    EXPECT_EQ(seen,
              (std::vector<String>{"lo 127.0.0.1 up loopback", "vl1 10.78.1.1 down", "vl3 10.78.2.1 up"}));

    Form1->RadioButton2->Checked = true;
    std::vector<String> shown;
    for (const auto& m : DialogRecorder::instance().messages) shown.push_back(m.text);
    EXPECT_EQ(shown, std::vector<String>{"Local IP: 10.78.2.1"});
}

} // namespace
