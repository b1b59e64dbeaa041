// Port numbers and devices: the mapping rule, the override folder, presence without opening,
// a device that goes away while open, and the watch that reports arrival and removal.
#include "platform/serial_ports_linux.h"
#include "platform/testing.h"
#include "tests/support/serial_pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::PtyPair;

namespace {

// Empty /dev, /sys/class/tty and port folders in a temporary directory.
class SerialPorts : public ::testing::Test {
protected:
    // mkdtemp swaps XXXXXX for a unique name and creates the directory; the two setters then aim
    // the port code at this tree, so each test sees only the nodes, /sys entries and links it
    // makes itself.
    void SetUp() override {
        char pattern[] = "/tmp/vkm-ports-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        dev = root + "/dev";
        sys = root + "/sys";
        folder = root + "/ports";
        for (auto& d : {dev, sys, folder}) fs::create_directories(d);
        setDeviceRoots(dev, sys);
        setPortFolder(folder);
    }
    // Both setters get empty strings before the tree is deleted, so no later test inherits paths
    // into a directory that no longer exists.
    void TearDown() override {
        setDeviceRoots("", "");
        setPortFolder("");
        fs::remove_all(root);
    }
    // A node that stats as a character device.
    void node(const std::string& name) { fs::create_symlink("/dev/null", dev + "/" + name); }
    // Writes the type file that decides presence for ttyS names: the cases below show "0" counting
    // as no UART and "4" as present.
    void uart(const std::string& name, const char* type) {
        fs::create_directories(sys + "/" + name);
        std::ofstream(sys + "/" + name + "/type") << type << "\n";
    }
    // Removes any existing COMn first, since create_symlink fails on an existing name; this lets a
    // test point a number at a new device.
    void link(int number, const std::string& target) {
        fs::remove(folder + "/COM" + std::to_string(number));
        fs::create_symlink(target, folder + "/COM" + std::to_string(number));
    }

    std::string root, dev, sys, folder;
};

} // namespace

// The table traces the rule: 1–4 give ttyS0–3, 5–12 ttyUSB0–7, 13–20 ttyACM0–7, 21–24 ttyS4–7, so
// 12 gives ttyUSB7 and 24 gives ttyS7, while 0 and 25 and above give no path.
TEST_F(SerialPorts, RuleGivesEveryNumberItsDevice) {
    node("ttyS0");
    uart("ttyS0", "4");
    node("ttyS1");
    uart("ttyS1", "0"); // a placeholder: no UART behind it
    node("ttyS2");      // nothing known about it in /sys
    node("ttyS3");
    fs::create_directories(sys + "/ttyS3/device"); // a UART of a driver without "type"
    node("ttyUSB0");
    // A regular file, not a character device, so number 6 maps to a path but is not present.
    std::ofstream(dev + "/ttyUSB1") << "not a device";
    node("ttyUSB7");
    node("ttyACM0");
    node("ttyACM7");
    node("ttyS4");
    uart("ttyS4", "4");

    struct Case {
        int number;
        const char* name;
        bool present;
    } cases[] = {{1, "ttyS0", true},    {2, "ttyS1", false},   {3, "ttyS2", false},   {4, "ttyS3", true},
                 {5, "ttyUSB0", true},  {6, "ttyUSB1", false}, {7, "ttyUSB2", false}, {12, "ttyUSB7", true},
                 {13, "ttyACM0", true}, {20, "ttyACM7", true}, {21, "ttyS4", true},   {24, "ttyS7", false},
                 {25, "", false},       {99, "", false},       {0, "", false},        {100, "", false}};
    for (const auto& c : cases) {
        // The path is expected even where no node exists (7, 24); only numbers outside the rule
        // expect an empty string.
        std::string expected = *c.name ? dev + "/" + c.name : "";
        EXPECT_EQ(portDevicePath(c.number), expected) << c.number;
        EXPECT_EQ(serialPortPresent(c.number), c.present) << c.number;
    }
}

// A dangling link hides a UART the rule would find, a link makes number 30 usable beyond the rule,
// and a plain file under a COM name is not present.
TEST_F(SerialPorts, FolderLinksOverrideTheRule) {
    node("ttyS0");
    uart("ttyS0", "4");
    node("ttyUSB0");
    PtyPair pty;
    link(1, "/nonexistent/device"); // hides the UART
    link(5, pty.slavePath());       // another device in place of ttyUSB0
    link(30, pty.slavePath());      // beyond the rule
    std::ofstream(folder + "/COM7") << "a file, not a device";

    EXPECT_FALSE(serialPortPresent(1));
    EXPECT_TRUE(serialPortPresent(5));
    // portDevicePath gives the link itself, portDeviceName the terminal it points at.
    EXPECT_EQ(portDevicePath(5), folder + "/COM5");
    EXPECT_EQ(portDeviceName(5), pty.slavePath());
    EXPECT_TRUE(serialPortPresent(30));
    EXPECT_FALSE(serialPortPresent(7));

    auto device = openSerialPort(5);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->path(), folder + "/COM5");
    device->write("hi", 2, true);
    EXPECT_EQ(pty.receive(2), "hi");

    // The pty's node is gone, so the link dangles and the port is absent.
    pty.vanish(); // the link now points at nothing
    EXPECT_FALSE(serialPortPresent(5));
}

TEST_F(SerialPorts, DeviceThatHangsUpWhileOpenCountsAsRemoved) {
    PtyPair pty;
    link(3, pty.slavePath());
    std::vector<DeviceChangeMessage> seen;
    int hook = hookPortChanges([&](DeviceChangeMessage& m) {
        seen.push_back(m);
        return false;
    });
    auto device = openSerialPort(3);
    ASSERT_TRUE(device);

    // A hang-up leaves the node in place; the port must still count as gone.
    int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // TIOCVHANGUP hangs up every open descriptor of the terminal, including the device's, while
    // leaving the node in place.
    bool hungUp = ::ioctl(other, TIOCVHANGUP) == 0;
    ::close(other);
    // The hook is removed before skipping, because its handler refers to seen, which goes out of
    // scope.
    if (!hungUp) {
        unhookPortChanges(hook);
        GTEST_SKIP() << "TIOCVHANGUP needs CAP_SYS_ADMIN";
    }
    char c;
    EXPECT_EQ(device->read(&c, 1, true), 0);
    EXPECT_TRUE(device->hungUp());
    EXPECT_TRUE(fs::exists(pty.slavePath()));
    EXPECT_FALSE(serialPortPresent(3));
    // (The folder's watch may also report the link made above.)
    auto removals = [&] {
        return std::count_if(seen.begin(), seen.end(), [](auto& m) { return !m.arrival; });
    };
    // After the first removal arrives, 20 ms more pumping gives any duplicate report time to show
    // before exactly one is required.
    EXPECT_TRUE(platform::testing::pumpUntil([&] { return removals() > 0; }, 2000));
    platform::testing::pumpFor(20);
    EXPECT_EQ(removals(), 1);
    device->close();

    // A new device behind the same number is present again.
    PtyPair next;
    // Replaces the old COM3 link with one to a live terminal.
    link(3, next.slavePath());
    EXPECT_TRUE(serialPortPresent(3));
    unhookPortChanges(hook);
}

TEST_F(SerialPorts, WatchReportsArrivalAndRemoval) {
    std::vector<DeviceChangeMessage> seen;
    int hook = hookPortChanges([&](DeviceChangeMessage& m) {
        seen.push_back(m);
        return false;
    });
    PtyPair pty;
    // Waits for the oldest unchecked message and drops it, so reports are checked one by one in
    // arrival order; portDevice separates COM links and tty nodes from other files.
    auto expectNext = [&](bool arrival, bool portDevice, const char* what) {
        ASSERT_TRUE(platform::testing::pumpUntil([&] { return !seen.empty(); }, 2000)) << what;
        EXPECT_EQ(seen.front().arrival, arrival) << what;
        EXPECT_EQ(seen.front().portDevice, portDevice) << what;
        seen.erase(seen.begin());
    };
    link(7, pty.slavePath());
    expectNext(true, true, "link added");
    fs::remove(folder + "/COM7");
    expectNext(false, true, "link removed");
    std::ofstream(folder + "/readme.txt") << "x";
    expectNext(true, false, "other file in the folder");
    node("ttyUSB3");
    expectNext(true, true, "node in /dev");
    node("sda1");
    expectNext(true, false, "other node in /dev");
    fs::remove(dev + "/ttyUSB3");
    expectNext(false, true, "node removed");
    PtyPair other;
    link(9, other.slavePath());
    expectNext(true, true, "link to a second terminal");
    // Made before other vanishes, so any report about it would be first in line and fail the next
    // check.
    PtyPair unrelated; // a terminal no link names: no news
    other.vanish();
    expectNext(false, true, "the linked terminal went away");

    // Once unhooked, a new link and 50 ms of pumping must leave seen empty.
    unhookPortChanges(hook);
    link(8, pty.slavePath());
    platform::testing::pumpFor(50);
    EXPECT_TRUE(seen.empty());
}

TEST_F(SerialPorts, PortFolderMadeWhileRunningIsWatched) {
    std::string later = root + "/later/ports";
    // The folder does not exist yet when it is set.
    setPortFolder(later);
    std::vector<DeviceChangeMessage> seen;
    int hook = hookPortChanges([&](DeviceChangeMessage& m) {
        seen.push_back(m);
        return false;
    });
    fs::create_directories(later);
    // Creating the folder sends a first report; it is cleared so that only the link made next is
    // checked.
    ASSERT_TRUE(platform::testing::pumpUntil([&] { return !seen.empty(); }, 2000));
    seen.clear();
    PtyPair pty;
    fs::create_symlink(pty.slavePath(), later + "/COM2");
    ASSERT_TRUE(platform::testing::pumpUntil([&] { return !seen.empty(); }, 2000));
    EXPECT_TRUE(seen.front().arrival);
    EXPECT_TRUE(seen.front().portDevice);
    EXPECT_TRUE(serialPortPresent(2));
    unhookPortChanges(hook);
}
