// The Linux serial device layer on pseudo-terminals: exclusive open, line settings, transfers,
// the event wait and a device that goes away.
#include "platform/serial_port.h"
#include "platform/serial_termios.h"
#include "tests/support/serial_pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <termios.h>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using testsupport::PtyPair;

namespace {

using Clock = std::chrono::steady_clock;

DCB lineOf(uint32_t baud, uint8_t bits = 8, uint8_t parity = NOPARITY, uint8_t stop = ONESTOPBIT) {
    DCB dcb;
    EXPECT_TRUE(buildCommDCB("baud=9600 parity=N data=8 stop=1", dcb));
    dcb.BaudRate = baud;
    dcb.ByteSize = bits;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    setDCBFlag(dcb, DCB_fParity, parity != NOPARITY);
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

struct OpenPty {
    PtyPair pty;
    std::shared_ptr<SerialDevice> device = SerialDevice::open(pty.slavePath());
    OpenPty() { EXPECT_TRUE(device && device->setCommState(lineOf(9600))); }
};

// The pty hands sent bytes over when the machine gets to it: waits, within bounds, until `count`
// bytes are in the device's queue or the driver's, and says whether they came.
bool waitUntilQueued(OpenPty& p, uint32_t count) {
    uint32_t in = 0, out = 0;
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(1ms))
        if (p.device->queueCounts(in, out) && in >= count) return true;
    return false;
}

} // namespace

TEST(SerialDcb, ModeTextFillsTheFields) {
    DCB dcb;
    ASSERT_TRUE(buildCommDCB("baud=9600 parity=N data=8 stop=1", dcb));
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fBinary), 1u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fParity), 0u);

    ASSERT_TRUE(buildCommDCB("BAUD=57600 parity=m data=7 stop=1.5 xon=on octs=on dtr=hs rts=tg", dcb));
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_EQ(dcb.Parity, MARKPARITY);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fParity), 1u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.StopBits, ONE5STOPBITS);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fOutX), 1u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fInX), 1u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fOutxCtsFlow), 1u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fDtrControl), DTR_CONTROL_HANDSHAKE);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fRtsControl), RTS_CONTROL_TOGGLE);
}

TEST(SerialDcb, BadModeTextLeavesTheDcbAlone) {
    for (const char* text : {"", "   ", "baud=", "baud=96x0", "baud=0", "parity=x", "data=9", "data=4",
                             "stop=3", "speed=9600", "baud 9600", "xon=maybe", "baud=9600 data=8 bogus=1"}) {
        DCB dcb = lineOf(1200);
        DCB before = dcb;
        EXPECT_FALSE(buildCommDCB(text, dcb)) << text;
        EXPECT_EQ(std::memcmp(&dcb, &before, sizeof dcb), 0) << text;
    }
}

TEST(SerialDcb, TwoBitFieldsAreSetAndReadWhole) {
    DCB dcb;
    dcb.flags = 0xFFFFFFFF;
    setDCBFlag(dcb, DCB_fRtsControl, 1);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fRtsControl), 1u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fAbortOnError), 1u); // the neighbours stay
    EXPECT_EQ(getDCBFlag(dcb, DCB_fNull), 1u);
    setDCBFlag(dcb, DCB_fDtrControl, 7); // masked to the field's width
    EXPECT_EQ(getDCBFlag(dcb, DCB_fDtrControl), 3u);
    EXPECT_EQ(getDCBFlag(dcb, DCB_fDsrSensitivity), 1u);
    setDCBFlag(dcb, DCB_fParity, 0);
    EXPECT_EQ(dcb.flags, 0xFFFFDFFDu); // fRtsControl 1 clears bit 13, fParity bit 1
}

TEST(SerialDevice, OpenIsExclusiveEvenForRoot) {
    PtyPair pty;
    auto first = SerialDevice::open(pty.slavePath());
    ASSERT_TRUE(first);
    int error = 0;
    EXPECT_FALSE(SerialDevice::open(pty.slavePath(), &error));
    EXPECT_EQ(error, EBUSY);
    first->close();
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(SerialDevice::open(pty.slavePath()));
}

TEST(SerialDevice, OpenFailsForMissingAndNonTerminalPaths) {
    int error = 0;
    EXPECT_FALSE(SerialDevice::open("/nonexistent/ttyX", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(SerialDevice::open("/dev/null", &error));
    EXPECT_EQ(error, ENOTTY);
}

TEST(SerialDevice, EveryRateOfTheTableReachesTheDriver) {
    OpenPty p;
    for (uint32_t rate :
         {50u,    110u,   150u,   300u,   600u,    1200u,   2400u,   4800u,   9600u,   14400u, 19200u,
          28800u, 38400u, 56000u, 57600u, 115200u, 128000u, 230400u, 256000u, 460800u, 921600u}) {
        ASSERT_TRUE(p.device->setCommState(lineOf(rate))) << rate;
        EXPECT_EQ(p.pty.baudRate(), rate);
        EXPECT_EQ(p.device->actualBaudRate(), rate);
    }
}

TEST(SerialTermios, FrameFormatOfTheDcb) {
    struct Case {
        uint8_t bits, parity, stop;
        unsigned set, clear;
    } cases[] = {
        {8, NOPARITY, ONESTOPBIT, CS8, PARENB | CSTOPB},
        {7, EVENPARITY, ONESTOPBIT, CS7 | PARENB, PARODD | CMSPAR},
        {7, ODDPARITY, TWOSTOPBITS, CS7 | PARENB | PARODD | CSTOPB, CMSPAR},
        {8, MARKPARITY, ONESTOPBIT, CS8 | PARENB | PARODD | CMSPAR, CSTOPB},
        {8, SPACEPARITY, ONESTOPBIT, CS8 | PARENB | CMSPAR, PARODD},
        {5, NOPARITY, ONE5STOPBITS, CS5 | CSTOPB, PARENB},
        {6, NOPARITY, TWOSTOPBITS, CS6 | CSTOPB, PARENB},
    };
    for (const auto& c : cases) {
        termios t{};
        t.c_lflag = ICANON | ECHO;
        t.c_cflag = CRTSCTS | PARENB;
        ASSERT_TRUE(termiosForDcb(lineOf(9600, c.bits, c.parity, c.stop), t));
        EXPECT_EQ(t.c_cflag & CSIZE, c.set & CSIZE) << int(c.bits);
        EXPECT_EQ(t.c_cflag & c.set & ~CSIZE, c.set & ~CSIZE) << int(c.parity);
        EXPECT_EQ(t.c_cflag & (c.clear | CRTSCTS), 0u) << int(c.parity);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), unsigned(CLOCAL | CREAD));
        EXPECT_EQ(bool(t.c_iflag & INPCK), c.parity != NOPARITY);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    }
    termios t{};
    ASSERT_TRUE(termiosForDcb(lineOf(14400), t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400)); // the real rate is set through termios2
}

TEST(SerialDevice, LineSettingsReachTheDriver) {
    OpenPty p;
    DCB flow = lineOf(57600, 8, NOPARITY, TWOSTOPBITS);
    setDCBFlag(flow, DCB_fOutxCtsFlow, 1);
    setDCBFlag(flow, DCB_fRtsControl, RTS_CONTROL_HANDSHAKE);
    setDCBFlag(flow, DCB_fOutX, 1);
    setDCBFlag(flow, DCB_fInX, 1);
    flow.XonChar = 0x01;
    flow.XoffChar = 0x02;
    ASSERT_TRUE(p.device->setCommState(flow));
    EXPECT_EQ(p.pty.cflag() & (CRTSCTS | CSTOPB | CSIZE), unsigned(CRTSCTS | CSTOPB | CS8));
    EXPECT_EQ(p.pty.iflag() & (IXON | IXOFF), unsigned(IXON | IXOFF));
    EXPECT_EQ(p.pty.cc(VSTART), 0x01);
    EXPECT_EQ(p.pty.cc(VSTOP), 0x02);
    EXPECT_EQ(p.pty.baudRate(), 57600u);

    ASSERT_TRUE(p.device->setCommState(lineOf(57600)));
    EXPECT_FALSE(p.pty.cflag() & (CRTSCTS | CSTOPB));
    EXPECT_EQ(p.pty.iflag() & (IXON | IXOFF), 0u);
}

TEST(SerialDevice, FormatTheDriverDropsFailsTheCall) {
    // A pseudo-terminal keeps 8 data bits without parity whatever it is told; a driver that
    // does not take the frame format must not look as if it had.
    OpenPty p;
    EXPECT_FALSE(p.device->setCommState(lineOf(9600, 7, EVENPARITY)));
    EXPECT_EQ(p.device->commState().ByteSize, 8);
}

TEST(SerialDevice, ImpossibleLineSettingsAreRefused) {
    OpenPty p;
    DCB sameChars = lineOf(9600);
    setDCBFlag(sameChars, DCB_fOutX, 1);
    sameChars.XonChar = sameChars.XoffChar = 0x11;
    for (const DCB& dcb :
         {lineOf(9600, 4), lineOf(9600, 9), lineOf(9600, 8, 5), lineOf(9600, 8, 0, 3),
          lineOf(9600, 8, 0, ONE5STOPBITS), lineOf(9600, 5, 0, TWOSTOPBITS), lineOf(0), sameChars})
        EXPECT_FALSE(p.device->setCommState(dcb));
    EXPECT_EQ(p.device->commState().BaudRate, 9600u); // the last good settings stay
}

TEST(SerialDevice, BytesGoBothWaysRaw) {
    OpenPty p;
    // Bytes a cooked terminal would change or swallow.
    std::string bytes = std::string("\r\n\x03\x11\x13\x7f\x00\xff", 8) + "ESC\x1b";
    EXPECT_EQ(p.device->write(bytes.data(), bytes.size(), true), int(bytes.size()));
    EXPECT_EQ(p.pty.receive(bytes.size()), bytes);

    p.pty.send(bytes);
    std::string in(bytes.size(), '?');
    EXPECT_EQ(p.device->read(in.data(), in.size(), true), int(in.size()));
    EXPECT_EQ(in, bytes);
    EXPECT_EQ(p.pty.receive(1, 50ms), ""); // nothing echoed
}

TEST(SerialDevice, ReadTimeOutsEndAWaitingRead) {
    OpenPty p;
    COMMTIMEOUTS timeouts;
    timeouts.ReadTotalTimeoutConstant = 100;
    ASSERT_TRUE(p.device->setCommTimeouts(timeouts));
    p.pty.send("ab");
    ASSERT_TRUE(waitUntilQueued(p, 2));
    char buffer[10];
    // Nothing more comes: without its time-out each read would wait for ever. A read still
    // waiting at the bound is ended by closing the device, and fails the test.
    auto readEnds = [&](int& got) {
        auto read = std::async(std::launch::async, [&] { return p.device->read(buffer, sizeof buffer, true); });
        bool ended = read.wait_for(10s) == std::future_status::ready;
        if (!ended) p.device->close();
        got = read.get();
        return ended;
    };
    int got = -1;
    auto start = Clock::now();
    ASSERT_TRUE(readEnds(got)) << "the total time-out did not end the read";
    EXPECT_EQ(got, 2);
    EXPECT_GE(Clock::now() - start, 90ms);

    timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD; // return at once with what is there
    ASSERT_TRUE(p.device->setCommTimeouts(timeouts));
    ASSERT_TRUE(readEnds(got)) << "the read waited for bytes";
    EXPECT_EQ(got, 0);
}

TEST(SerialDevice, ReadWithoutWaitTakesOnlyWhatIsThere) {
    OpenPty p;
    char buffer[8];
    EXPECT_EQ(p.device->read(buffer, sizeof buffer, false), 0);
    p.pty.send("xyz");
    ASSERT_TRUE(waitUntilQueued(p, 3));
    uint32_t in = 0, out = 0;
    ASSERT_TRUE(p.device->queueCounts(in, out));
    EXPECT_EQ(in, 3u);
    EXPECT_EQ(p.device->read(buffer, sizeof buffer, false), 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_EQ(p.device->read(buffer, 0, true), 0);
}

TEST(SerialDevice, ReceiveEventReportsArrivalOnceNotTheQueue) {
    OpenPty p;
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR));
    p.pty.send("12");
    p.pty.send("34");
    ASSERT_TRUE(waitUntilQueued(p, 4)); // all four are there before the wait begins
    uint32_t events = 0;
    ASSERT_TRUE(p.device->waitCommEvent(events));
    EXPECT_EQ(events, EV_RXCHAR);

    // A partial read does not make the rest report again; only new bytes do.
    char two[2];
    ASSERT_EQ(p.device->read(two, 2, true), 2);
    auto waiter = std::async(std::launch::async, [&] {
        uint32_t e = 0;
        bool ok = p.device->waitCommEvent(e);
        return std::pair(ok, e);
    });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    p.pty.send("5");
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), std::pair(true, EV_RXCHAR));
    uint32_t in = 0, out = 0;
    p.device->queueCounts(in, out);
    EXPECT_EQ(in, 3u);
    char rest[3];
    ASSERT_EQ(p.device->read(rest, 3, true), 3);
    EXPECT_EQ(std::string(two, 2) + std::string(rest, 3), "12345"); // order kept across the queue
}

TEST(SerialDevice, ClearingTheMaskEndsAWaitAtOnce) {
    OpenPty p;
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR | EV_CTS));
    auto waiter = std::async(std::launch::async, [&] {
        uint32_t e = 99;
        bool ok = p.device->waitCommEvent(e);
        return std::pair(ok, e);
    });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // A pty keeps no line counters, so the wait has no timer of its own: nothing but the mask's
    // change can end it, and it must end long before the bound.
    ASSERT_FALSE(p.device->reportsLineEvents());
    p.device->setCommMask(0);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), std::pair(true, 0u));
    uint32_t e;
    EXPECT_FALSE(p.device->waitCommEvent(e)); // an empty mask has nothing to wait for
}

TEST(SerialDevice, ClosingEndsAWaitAndLaterCallsMoveNothing) {
    OpenPty p;
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR));
    auto waiter = std::async(std::launch::async, [&] {
        uint32_t e = 0;
        return p.device->waitCommEvent(e);
    });
    std::this_thread::sleep_for(20ms);
    p.device->close();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    char c = 'x';
    EXPECT_EQ(p.device->write(&c, 1, true), 0);
    EXPECT_EQ(p.device->read(&c, 1, true), 0);
    uint32_t in = 1, out = 1;
    EXPECT_FALSE(p.device->queueCounts(in, out));
    EXPECT_EQ(in + out, 0u);
}

TEST(SerialDevice, EventCharAndTransmitEmpty) {
    OpenPty p;
    DCB dcb = lineOf(9600);
    dcb.EvtChar = '\r';
    ASSERT_TRUE(p.device->setCommState(dcb));
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY));
    uint32_t events = 0;
    p.pty.send("abc");
    ASSERT_TRUE(p.device->waitCommEvent(events));
    EXPECT_EQ(events, EV_RXCHAR);
    p.pty.send("ok\r");
    ASSERT_TRUE(p.device->waitCommEvent(events));
    EXPECT_EQ(events, EV_RXCHAR | EV_RXFLAG);
    ASSERT_EQ(p.device->write("hi", 2, true), 2);
    ASSERT_TRUE(p.device->waitCommEvent(events));
    EXPECT_EQ(events, EV_TXEMPTY);
}

TEST(SerialDevice, FarEndGoingAwayIsAHangUpReportedOnce) {
    OpenPty p;
    std::atomic<int> reports{0};
    p.device->setHangupHandler([&] { ++reports; });
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR));
    auto waiter = std::async(std::launch::async, [&] {
        uint32_t e = 0;
        return p.device->waitCommEvent(e);
    });
    std::this_thread::sleep_for(20ms);
    p.pty.vanish();
    for (auto until = Clock::now() + 5s; Clock::now() < until && reports == 0;) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(p.device->hungUp());
    // The wait goes on blocking (no busy loop on a dead descriptor) until the mask changes.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    p.device->setCommMask(0);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    char c;
    EXPECT_EQ(p.device->read(&c, 1, true), 0);
    EXPECT_EQ(p.device->write("x", 1, true), 0);
    EXPECT_EQ(reports, 1);
}

TEST(SerialDevice, HangUpSeenByAReadAlsoReports) {
    OpenPty p;
    std::atomic<int> reports{0};
    p.device->setHangupHandler([&] { ++reports; });
    p.pty.vanish();
    char c;
    EXPECT_EQ(p.device->read(&c, 1, true), 0); // would block for ever on a live line
    EXPECT_EQ(reports, 1);
}

TEST(SerialDevice, ReceiveQueueHoldsBackWhenFull) {
    OpenPty p;
    ASSERT_TRUE(p.device->setupComm(16, 16));
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR));
    p.pty.send(std::string(40, 'q'));
    ASSERT_TRUE(waitUntilQueued(p, 40));
    uint32_t events;
    ASSERT_TRUE(p.device->waitCommEvent(events));
    uint32_t in = 0, out = 0;
    p.device->queueCounts(in, out);
    EXPECT_EQ(in, 40u); // 16 taken in front of the driver, the rest still in the driver
    std::string all(40, ' ');
    EXPECT_EQ(p.device->read(all.data(), 40, true), 40);
    EXPECT_EQ(all, std::string(40, 'q'));
}

namespace {

// A receive event and the bytes read right after it; `came` is false when none came within the
// bound (the wait is then ended by clearing the mask).
struct Report {
    bool came = false;
    std::string bytes;
};

Report nextReport(OpenPty& p, std::chrono::seconds bound = 5s) {
    std::promise<void> done;
    auto watchdog = std::async(std::launch::async, [&, finished = done.get_future()] {
        if (finished.wait_for(bound) == std::future_status::timeout) p.device->setCommMask(0);
    });
    uint32_t e = 0;
    Report r;
    r.came = p.device->waitCommEvent(e) && e != 0;
    done.set_value();
    watchdog.wait();
    if (r.came) {
        char buffer[64];
        int n = p.device->read(buffer, sizeof buffer, false);
        r.bytes.assign(buffer, std::size_t(std::max(n, 0)));
    }
    return r;
}

// A stream the program only listens to: past the allowance for an answer.
void listenPastTheAnswer(OpenPty& p) {
    std::string got;
    p.pty.send(std::string(300, 'w'));
    uint32_t e = 0;
    for (int i = 0; i < 300 && got.size() < 300 && p.device->waitCommEvent(e); ++i) {
        char buffer[512];
        int n = p.device->read(buffer, sizeof buffer, false);
        got.append(buffer, std::size_t(std::max(n, 0)));
    }
    ASSERT_EQ(got, std::string(300, 'w'));
}

} // namespace

// The receive gap is made far longer than the test while it looks at holding: a byte that is
// held then stays held, so what is held and what is not shows in the events whatever the
// machine's load, and a byte held by mistake ends the test at the bound instead of passing late.
TEST(SerialDevice, StreamArrivesInChunksAnAnswerByteByByte) {
    OpenPty p;
    ASSERT_TRUE(p.device->setCommState(lineOf(1200))); // the line's own gap is at its 10 ms ceiling
    ASSERT_TRUE(p.device->setCommMask(EV_RXCHAR));
    const std::string twenty = "abcdefghijklmnopqrst";
    p.device->setReceiveGap(1h);

    // Right after a write the reply is reported as it comes: each byte on its own, without
    // waiting for more or for a gap.
    ASSERT_EQ(p.device->write("?", 1, true), 1);
    for (char c : twenty) {
        p.pty.send(std::string(1, c));
        Report r = nextReport(p);
        ASSERT_TRUE(r.came) << "the answer's byte '" << c << "' was held back";
        ASSERT_EQ(r.bytes, std::string(1, c));
    }

    // A stream the program only listens to comes in chunks: bytes trickling in while a chunk is
    // held join it, and it reports once 14 are in or the gap has passed.
    p.device->setReceiveGap(0us);
    listenPastTheAnswer(p);
    p.device->setReceiveGap(1h);
    std::atomic<std::size_t> taken{0}; // bytes the test has read
    auto writer = std::async(std::launch::async, [&] {
        for (char c : twenty) {
            p.pty.send(std::string(1, c));
            std::this_thread::sleep_for(300us);
        }
        // Once every byte is in the driver or held, the gap passes.
        uint32_t in = 0, out = 0;
        for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(1ms))
            if (p.device->queueCounts(in, out) && taken + in >= twenty.size()) break;
        p.device->setReceiveGap(0us);
    });
    std::vector<std::string> chunks;
    std::string stream;
    while (stream.size() < twenty.size()) {
        Report r = nextReport(p);
        if (!r.came) break;
        chunks.push_back(r.bytes);
        stream += r.bytes;
        taken = stream.size();
    }
    writer.wait();
    EXPECT_EQ(stream, twenty);
    ASSERT_FALSE(chunks.empty());
    EXPECT_GE(chunks[0].size(), 14u) << "a stream was reported before a chunk was complete";
    EXPECT_LE(chunks.size(), 2u); // a first read of 14 or more reports at once, the rest after it

    // A lone byte is not held back for good: it reports once the line has been quiet a while.
    p.pty.send("z");
    Report lone = nextReport(p);
    EXPECT_TRUE(lone.came);
    EXPECT_EQ(lone.bytes, "z");
}
