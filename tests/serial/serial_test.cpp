// The serial component on a pseudo-terminal: opening and closing, line settings, transfers,
// the receive events, and a port that vanishes while open.
#include "serial_fixture.h"

#include <filesystem>
#include <termios.h>
#include <thread>

using namespace std::chrono_literals;

TEST_F(SerialOnPty, OpensClosesAndLinksThePort) {
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    ASSERT_TRUE(serial->device());
    // COMManager lists the port and records which component holds it. The entry points at serial
    // while open and is null after closing.
    int index = COMManager->indexOfPort(PORT);
    ASSERT_GE(index, 0);
    EXPECT_EQ(COMManager->portList->Objects(index)->linkedSerial, serial.get());
    EXPECT_EQ(serial->writeBuffer("x", 1), 1);
    EXPECT_EQ(pty->receive(1), "x");

    // A port in use elsewhere cannot be opened a second time.
    TSerial second(nullptr);
    second.COMPort = PORT;
    second.Active = true;
    EXPECT_FALSE(second.Active);

    serial->Active = false;
    EXPECT_FALSE(serial->Active);
    EXPECT_FALSE(serial->device());
    EXPECT_EQ(COMManager->portList->Objects(index)->linkedSerial, nullptr);
    char c;
    // While closed, every transfer returns 0, and readString empties its argument instead of
    // leaving "old".
    EXPECT_EQ(serial->writeBuffer("x", 1), 0);
    EXPECT_EQ(serial->readBuffer(&c, 1), 0);
    String s = "old";
    serial->readString(s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(serial->inQueueCount(), 0);

    // activate returns true only when it opened the port, and false when the port was already
    // open.
    EXPECT_TRUE(serial->activate());
    EXPECT_FALSE(serial->activate()); // already open
    serial->deactivate();
    EXPECT_FALSE(serial->Active);
}

TEST_F(SerialOnPty, PortNumberZeroOrUnlistedStaysClosed) {
    // 0 is accepted as no port, and opening then fails without an exception.
    serial->COMPort = 0;
    EXPECT_EQ(serial->COMPort, 0);
    EXPECT_NO_THROW(serial->Active = true);
    EXPECT_FALSE(serial->Active);
    // The setter keeps 0 because 7 is not in the port list.
    serial->COMPort = 7; // not listed: ignored
    EXPECT_EQ(serial->COMPort, 0);
    serial->COMPort = PORT;
    EXPECT_EQ(serial->COMPort, PORT);
    // Listed once, gone now: the number stays but the port does not open. The link is pointed
    // past the closed terminal, whose number a parallel test may get at once.
    pty->vanish();
    ports.link(PORT, pty->slavePath() + "-gone");
    EXPECT_NO_THROW(serial->Active = true);
    EXPECT_FALSE(serial->Active);
}

// Line settings reach the terminal only when the port opens; the pty reports what termios
// received.
TEST_F(SerialOnPty, LineSettingsApplyAtOpenOnly) {
    serial->Baudrate = br_057600;
    serial->StopBits = sb_2;
    serial->HandshakeRtsCts = true;
    serial->HandshakeXOnXOff = true;
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    EXPECT_EQ(pty->baudRate(), 57600u);
    // CS8 comes from the default eight data bits, CSTOPB from sb_2 and CRTSCTS from the RTS/CTS
    // handshake.
    EXPECT_EQ(pty->cflag() & (CRTSCTS | CSTOPB | CSIZE), unsigned(CRTSCTS | CSTOPB | CS8));
    EXPECT_EQ(pty->iflag() & (IXON | IXOFF), unsigned(IXON | IXOFF));
    // With the XOn/XOff handshake, the start and stop characters are the component's defaults, 17
    // and 19.
    EXPECT_EQ(pty->cc(VSTART), 17);
    EXPECT_EQ(pty->cc(VSTOP), 19);

    serial->Baudrate = br_028800; // stored, not applied
    EXPECT_EQ(pty->baudRate(), 57600u);
    serial->Active = false;
    serial->Active = true;
    EXPECT_EQ(pty->baudRate(), 28800u);
    serial->Active = false;

    // A format the driver cannot do leaves the port closed, without an exception.
    serial->ParityBit = even;
    EXPECT_NO_THROW(serial->Active = true);
    EXPECT_FALSE(serial->Active);
    serial->ParityBit = none;
    serial->DataBits = db_4;
    serial->Active = true;
    EXPECT_FALSE(serial->Active);
}

// For each rate, the read interval and read total constant equal RecTimeOut, and the write
// constant equals TrmTimeOut. The multiplier grows as the rate falls: 1 at 115200, 8 at 1200 and
// 200 at 50 baud. A zero time-out gets multiplier 0.
TEST_F(SerialOnPty, TimeOutsFollowTheRate) {
    struct Case {
        TBaudrate rate;
        int rec, trm;
        uint32_t multiplier;
    } cases[] = {{br_115200, 100, 0, 1}, {br_001200, 100, 0, 8}, {br_000050, 0, 300, 200}};
    for (const auto& c : cases) {
        serial->Baudrate = c.rate;
        serial->RecTimeOut = c.rec;
        serial->TrmTimeOut = c.trm;
        serial->Active = true;
        ASSERT_TRUE(serial->Active);
        auto t = serial->device()->commTimeouts();
        EXPECT_EQ(t.ReadIntervalTimeout, uint32_t(c.rec));
        EXPECT_EQ(t.ReadTotalTimeoutConstant, uint32_t(c.rec));
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, c.rec ? c.multiplier : 0u);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, uint32_t(c.trm));
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, c.trm ? c.multiplier : 0u);
        serial->Active = false;
    }
    serial->RecTimeOut = 100;
    serial->Baudrate = br_115200;
    serial->Active = true;
    char buffer[8];
    auto start = std::chrono::steady_clock::now();
    // SyncWait is on by default, so an empty queue makes readBuffer wait about RecTimeOut = 100 ms
    // and then return 0.
    EXPECT_EQ(serial->readBuffer(buffer, 8), 0); // ends by the time-out, not for ever
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

// The device's event mask holds exactly the bits of the assigned handlers. OnData and OnRxChar
// share EV_RXCHAR, and an event thread exists only when the mask is non-zero.
TEST_F(SerialOnPty, EventMaskFollowsTheAssignedHandlers) {
    struct Case {
        std::function<void(TSerial&)> assign;
        uint32_t mask;
    } cases[] = {
        {[](TSerial&) {}, 0},
        {[](TSerial& s) { s.OnData = [](TObject*) {}; }, platform::EV_RXCHAR},
        {[](TSerial& s) { s.OnRxChar = [](TObject*) {}; }, platform::EV_RXCHAR},
        {[](TSerial& s) { s.OnCts = s.OnTxEmpty = s.OnEventChar = s.OnBreak = [](TObject*) {}; },
         platform::EV_CTS | platform::EV_TXEMPTY | platform::EV_RXFLAG | platform::EV_BREAK},
        {[](TSerial& s) { s.OnDsr = s.OnError = s.OnRing = s.OnDcd = [](TObject*) {}; },
         platform::EV_DSR | platform::EV_ERR | platform::EV_RING | platform::EV_RLSD},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh component, freed at the end of its iteration, so the port is free
        // for the next case.
        TSerial s(nullptr);
        s.COMPort = PORT;
        c.assign(s);
        s.Active = true;
        ASSERT_TRUE(s.Active);
        EXPECT_EQ(s.device()->commMask(), c.mask);
        EXPECT_EQ(s.eventThread() != nullptr, c.mask != 0);
    }
}

TEST_F(SerialOnPty, TransfersBothWays) {
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    EXPECT_EQ(serial->writeString("Hallo\x1b"), 6);
    const unsigned char frame[3] = {0x1B, 0x06, 0x00};
    EXPECT_EQ(serial->writeBuffer(frame, 3), 3);
    // The explicit length of 9 keeps the frame's NUL byte in the expected string.
    EXPECT_EQ(pty->receive(9), std::string("Hallo\x1b\x1b\x06\x00", 9));

    pty->send("abc");
    ASSERT_TRUE(pumpUntil([&] { return serial->inQueueCount() == 3; }));
    char buffer[4] = {};
    // A zero-length read returns 0.
    EXPECT_EQ(serial->readBuffer(buffer, 0), 0);
    EXPECT_EQ(serial->readBuffer(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    String rest;
    serial->readString(rest);
    EXPECT_EQ(rest, "c");

    // Without SyncWait a read takes only what is queued and does not wait.
    serial->SyncWait = false;
    // readString emptied the queue, so with SyncWait off the read returns 0 at once.
    EXPECT_EQ(serial->readBuffer(buffer, 4), 0);
    pty->send("xy");
    ASSERT_TRUE(pumpUntil([&] { return serial->inQueueCount() == 2; }));
    EXPECT_EQ(serial->readBuffer(buffer, 4), 2);
}

TEST_F(SerialOnPty, BytesArrivingTogetherGiveOneRxCharOnTheGuiThread) {
    serial->SyncEventHandling = true;
    std::vector<std::string> calls;
    bool onGuiThread = true;
    auto gui = std::this_thread::get_id();
    serial->OnRxChar = [&](TObject* sender) {
        EXPECT_EQ(sender, serial.get());
        onGuiThread = onGuiThread && std::this_thread::get_id() == gui;
        String s;
        serial->readString(s);
        calls.push_back(s);
    };
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    pty->send("ab");
    pty->send("cd");
    // Both are there before the GUI thread runs the handler (the count holds the driver's too).
    for (auto until = std::chrono::steady_clock::now() + 5s;
         serial->inQueueCount() < 4 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    // The loop sleeps without pumping, so the GUI thread cannot run the synchronized handler
    // before both sends are queued. One call must then read all four bytes.
    ASSERT_EQ(serial->inQueueCount(), 4);
    ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
    pumpFor(50);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "abcd");
    EXPECT_TRUE(onGuiThread);

    // A later byte starts a new, separate call.
    pty->send("e");
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[1], "e");
}

// OnRxChar reads nothing, so the two bytes stay queued. A new call comes only with a new byte,
// after which the queue holds 3.
TEST_F(SerialOnPty, HandlerThatLeavesBytesGetsNoCallUntilMoreArrive) {
    serial->SyncEventHandling = true;
    int calls = 0;
    serial->OnRxChar = [&](TObject*) { ++calls; };
    serial->Active = true;
    pty->send("12");
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    pumpFor(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(serial->inQueueCount(), 2);
    pty->send("3");
    ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
    EXPECT_EQ(serial->inQueueCount(), 3);
}

// With DataSize 10, OnData fires only once at least 10 bytes are queued. The first 4 bytes raise
// OnRxChar alone.
TEST_F(SerialOnPty, OnDataWaitsForDataSize) {
    serial->SyncEventHandling = true;
    int rxCalls = 0, dataCalls = 0, queuedAtData = 0;
    serial->OnRxChar = [&](TObject*) { ++rxCalls; };
    serial->OnData = [&](TObject*) {
        ++dataCalls;
        queuedAtData = serial->inQueueCount();
        String s;
        serial->readString(s);
    };
    serial->DataSize = 10;
    serial->Active = true;
    pty->send("1234");
    ASSERT_TRUE(pumpUntil([&] { return rxCalls == 1; }));
    pumpFor(30);
    EXPECT_EQ(dataCalls, 0);
    pty->send("567890");
    ASSERT_TRUE(pumpUntil([&] { return dataCalls == 1; }));
    EXPECT_GE(queuedAtData, 10);
    EXPECT_EQ(rxCalls, 2); // OnRxChar first, then OnData, in the same wake-up
}

// With DataSize left at 0, OnData never fires, although its EV_RXCHAR keeps the event thread
// running; the bytes stay queued.
TEST_F(SerialOnPty, OnDataNeverFiresWithDataSizeZero) {
    serial->SyncEventHandling = true;
    int dataCalls = 0;
    serial->OnData = [&](TObject*) { ++dataCalls; };
    serial->Active = true;
    ASSERT_TRUE(serial->eventThread());
    pty->send("abc");
    ASSERT_TRUE(pumpUntil([&] { return serial->inQueueCount() == 3; }));
    pumpFor(100);
    EXPECT_EQ(dataCalls, 0);
    EXPECT_EQ(serial->inQueueCount(), 3);
}

// EnableEvents false keeps the event thread running but suppresses handler calls. Setting it back
// to true lets the next byte through, so 'b' gives the only call.
TEST_F(SerialOnPty, DisabledEventsCallNoHandler) {
    serial->SyncEventHandling = true;
    serial->EnableEvents = false;
    int calls = 0;
    serial->OnRxChar = [&](TObject*) { ++calls; };
    serial->Active = true;
    EXPECT_TRUE(serial->eventThread()); // the thread still waits
    pty->send("a");
    pumpFor(100);
    EXPECT_EQ(calls, 0);
    serial->EnableEvents = true;
    pty->send("b");
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
}

TEST_F(SerialOnPty, EventsOfOneWakeUpFireInOrder) {
    serial->SyncEventHandling = true;
    // A carriage return as EventChar makes "ok\r" raise both EV_RXCHAR and EV_RXFLAG in one
    // wake-up, and OnRxChar must come first.
    serial->EventChar = u'\r';
    std::vector<std::string> order;
    serial->OnRxChar = [&](TObject*) { order.push_back("rx"); };
    serial->OnEventChar = [&](TObject*) { order.push_back("flag"); };
    serial->Active = true;
    pty->send("ok\r");
    ASSERT_TRUE(pumpUntil([&] { return order.size() >= 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"rx", "flag"}));
}

TEST_F(SerialOnPty, HandlersRunOnTheEventThreadWithoutSyncEventHandling) {
    std::atomic<int> calls{0};
    std::atomic<bool> elsewhere{false};
    auto gui = std::this_thread::get_id();
    serial->OnRxChar = [&](TObject*) {
        elsewhere = std::this_thread::get_id() != gui;
        char buffer[16];
        serial->readBuffer(buffer, serial->inQueueCount());
        ++calls;
    };
    serial->Active = true;
    pty->send("abc");
    // The loop only sleeps and never pumps, so the handler must run on the event thread itself;
    // elsewhere records that it did.
    for (auto until = std::chrono::steady_clock::now() + 5s; calls == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms); // no pumping
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(elsewhere);
}

// When the terminal vanishes, OnCOMRemoved must be called once, after the port has left
// COMManager. The component must close itself and refuse transfers, and COMManager's own removal
// callback must fire at least once.
TEST_F(SerialOnPty, VanishingPortClosesTheComponent) {
    serial->SyncEventHandling = true;
    serial->OnRxChar = [](TObject*) {};
    int removed = 0, listRemovals = 0;
    serial->OnCOMRemoved = [&](TObject* sender) {
        EXPECT_EQ(sender, serial.get());
        EXPECT_FALSE(COMManager->hasPort(PORT)); // (another test's terminal may take the name later)
        ++removed;
    };
    COMManager->onPortRemoval = [&](TObject*) { ++listRemovals; };
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    pty->vanish();
    ASSERT_TRUE(pumpUntil([&] { return removed == 1; }));
    pumpFor(50);
    // The callback captures locals of this test, so it is cleared before they go out of scope.
    COMManager->onPortRemoval = nullptr;
    EXPECT_EQ(removed, 1);
    EXPECT_GE(listRemovals, 1);
    EXPECT_FALSE(serial->Active);
    EXPECT_EQ(serial->writeBuffer("x", 1), 0);
    EXPECT_EQ(serial->inQueueCount(), 0);
}

TEST_F(SerialOnPty, VanishingPortIsNoticedWithoutAnEventThread) {
    // The port's link goes through a link of the test's own, as COM3 -> /dev/serial/by-id/...
    // would; a terminal number can be taken again at once by a test running in parallel.
    std::string byId = ports.path() + "/../by-id";
    std::filesystem::create_directories(byId);
    // The port link points at a by-id link, which in turn points at the terminal.
    std::filesystem::create_symlink(pty->slavePath(), byId + "/adapter");
    ports.link(PORT, byId + "/adapter");
    ports.rescan();
    pumpFor(20);
    int removed = 0;
    serial->OnCOMRemoved = [&](TObject*) { ++removed; };
    serial->Active = true;
    ASSERT_TRUE(serial->Active);
    // No handlers means no event thread, so the removal must be noticed through the port folder
    // alone.
    ASSERT_FALSE(serial->eventThread());
    pty->vanish();
    std::filesystem::remove(byId + "/adapter"); // as udev removes the by-id link
    ASSERT_TRUE(pumpUntil([&] { return removed == 1; }));
    EXPECT_FALSE(serial->Active);
}
