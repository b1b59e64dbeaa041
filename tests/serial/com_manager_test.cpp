// The port list: names and numbers, the defaults it gives a new component, and the arrival and
// removal events.
#include "serial_fixture.h"

#include <stdexcept>

namespace {

// Fixture over the global COMManager: ports links port numbers to device paths and rescans, and
// names() copies the list's strings in list order.
class PortList : public ::testing::Test {
protected:
    testsupport::PortFolder ports;
    // Shortens the default wait to 2000 ms.
    static bool pumpUntil(const std::function<bool()>& cond, int ms = 2000) {
        return platform::testing::pumpUntil(cond, ms);
    }
    std::vector<String> names() const {
        std::vector<String> out;
        for (int i = 0; i < COMManager->portList->Count(); ++i)
            out.push_back(COMManager->portList->Strings(i));
        return out;
    }
};

} // namespace

// With no ports listed, a new TSerial gets COMPort 0, and setting Active to true leaves it false.
TEST_F(PortList, EmptyListGivesPortZero) {
    EXPECT_EQ(COMManager->portList->Count(), 0);
    TSerial serial(nullptr);
    EXPECT_EQ(serial.COMPort, 0);
    serial.Active = true;
    EXPECT_FALSE(serial.Active);
}

// The ports are linked in the order 12, 3, 25 but listed sorted by number; port 4 points to a path
// that does not exist and port 26 lies past the scan bound, so neither is listed.
TEST_F(PortList, ListsPresentPortsUpToTwentyFiveInOrder) {
    testsupport::PtyPair a, b, c, d;
    ports.link(12, a.slavePath());
    ports.link(3, b.slavePath());
    ports.link(25, c.slavePath());
    ports.link(26, d.slavePath()); // beyond the scan
    ports.link(4, "/nonexistent");
    ports.rescan();
    EXPECT_EQ(names(), (std::vector<String>{"COM3", "COM12", "COM25"}));
    EXPECT_EQ(COMManager->maxPort, INITIAL_SCAN_PORTS);
    // indexOfPort gives the position in the list: COM12 is at 1, after COM3, and the unlisted 26
    // gives -1.
    EXPECT_EQ(COMManager->indexOfPort(12), 1);
    EXPECT_EQ(COMManager->indexOfPort(26), -1);
    EXPECT_TRUE(COMManager->hasPort(25));
    EXPECT_FALSE(COMManager->hasPort(4));

    TSerial serial(nullptr);
    EXPECT_EQ(serial.COMPort, 3); // the first listed port
    // Assigning a port that is not listed is ignored, so COMPort stays at 3.
    serial.COMPort = 26;
    EXPECT_EQ(serial.COMPort, 3);
    serial.COMPort = 12;
    EXPECT_EQ(serial.COMPort, 12);
    // selectListedPort takes a list index: 2 picks COM25, and 3 lies past the three entries and
    // changes nothing.
    serial.selectListedPort(2);
    EXPECT_EQ(serial.COMPort, 25);
    serial.selectListedPort(3); // outside the list: nothing
    EXPECT_EQ(serial.COMPort, 25);

    // Raising the bound to 30 lists COM26, which the earlier scan left out.
    COMManager->scanPorts(30); // never beyond the bound it was given, and only upward
    EXPECT_EQ(COMManager->maxPort, 30);
    EXPECT_TRUE(COMManager->hasPort(26));
    // COMManager outlives this test, so the bound and the list are put back for the tests after
    // it.
    COMManager->maxPort = INITIAL_SCAN_PORTS; // as the program has it
    ports.rescan();
}

TEST_F(PortList, ArrivalFiresWhenTheListChangedOnly) {
    testsupport::PtyPair a;
    int arrivals = 0, removals = 0;
    COMManager->onPortArrival = [&](TObject* sender) {
        EXPECT_EQ(sender, COMManager);
        ++arrivals;
    };
    COMManager->onPortRemoval = [&](TObject*) { ++removals; };
    ports.link(5, a.slavePath());
    ASSERT_TRUE(pumpUntil([&] { return arrivals == 1; }));
    EXPECT_TRUE(COMManager->hasPort(5));

    // A message equal to the last one rescans and finds nothing new, so no arrival fires; with its
    // second field false the hook does not rescan, as the check after shows.
    platform::DeviceChangeMessage same{true, true};
    COMManager->deviceChangeHook(same); // rescans, nothing changed
    platform::DeviceChangeMessage other{true, false};
    ports.link(6, a.slavePath());
    COMManager->deviceChangeHook(other); // not a port: no rescan, so COM6 is not seen yet
    EXPECT_FALSE(COMManager->hasPort(6));
    EXPECT_EQ(arrivals, 1);

    // The second arrival comes from the port watch noticing COM6 on its own, not from the hook
    // call above.
    ASSERT_TRUE(pumpUntil([&] { return arrivals == 2; })); // the watch's own message
    EXPECT_TRUE(COMManager->hasPort(6));

    ports.unlink(5);
    ports.unlink(6);
    // The two unlinks may be seen in one removal pass or in two, so the wait asks for at least one
    // removal and an empty list.
    ASSERT_TRUE(pumpUntil([&] { return removals >= 1 && COMManager->portList->Count() == 0; }));
    COMManager->onPortArrival = nullptr;
    COMManager->onPortRemoval = nullptr;
}

// The handler throws on its first call: deviceChangeHook then returns false and clears
// onPortArrival, so the arrival of COM8 calls nothing.
TEST_F(PortList, FailingHandlerIsDropped) {
    testsupport::PtyPair a, b;
    int calls = 0;
    COMManager->onPortArrival = [&](TObject*) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    ports.link(7, a.slavePath());
    platform::DeviceChangeMessage arrival{true, true};
    EXPECT_FALSE(COMManager->deviceChangeHook(arrival));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(COMManager->onPortArrival);
    ports.link(8, b.slavePath());
    COMManager->deviceChangeHook(arrival);
    EXPECT_EQ(calls, 1);
}

// The port number is changed to 4 while COM3 is open; closing and freeing the component must still
// clear the link on every list entry, which the loop below checks.
TEST_F(PortList, ClosingUnlinksEvenAfterThePortNumberChanged) {
    testsupport::PtyPair a, b;
    ports.link(3, a.slavePath());
    ports.link(4, b.slavePath());
    ports.rescan();
    auto serial = std::make_unique<TSerial>(nullptr);
    serial->COMPort = 3;
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    serial->COMPort = 4; // stored while open
    serial->Active = false;
    serial.reset();
    for (int i = 0; i < COMManager->portList->Count(); ++i)
        EXPECT_EQ(COMManager->portList->Objects(i)->linkedSerial, nullptr);
    ports.unlink(3); // a removal pass must not reach the freed component
    ports.rescan();
    EXPECT_FALSE(COMManager->hasPort(3));
}

// The first component's removal handler frees the second one during the same rescan; the rescan
// must not then call the freed component, so only one removal runs, and the first component ends
// inactive.
TEST_F(PortList, RemovalHandlerMayFreeAnotherRemovedComponent) {
    testsupport::PtyPair a, b;
    ports.link(3, a.slavePath());
    ports.link(4, b.slavePath());
    ports.rescan();
    auto first = std::make_unique<TSerial>(nullptr);
    auto second = std::make_unique<TSerial>(nullptr);
    first->COMPort = 3;
    second->COMPort = 4;
    first->Active = true;
    second->Active = true;
    int removed = 0;
    first->OnCOMRemoved = [&](TObject*) {
        ++removed;
        second.reset();
    };
    second->OnCOMRemoved = [&](TObject*) { ++removed; };
    ports.unlink(3);
    ports.unlink(4);
    COMManager->rescanPorts();
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(first->Active);
}
