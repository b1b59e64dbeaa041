// The socket component against a plain loopback peer.
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "tests/support/device_simulator.h"
#include "tests/support/loopback_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::Peer;

// Records each connect outcome and each close as one string, in order, so a test compares the
// whole sequence; a nonzero error code on connect is logged as "failed".
struct SocketEvents {
    std::vector<std::string> log;
    void attach(TWSocket& s) {
        s.OnSessionConnected = [this](TObject*, unsigned short e) {
            log.push_back(e ? "failed" : "connected");
        };
        s.OnSessionClosed = [this](TObject*, unsigned short) { log.push_back("closed"); };
    }
};

using platform::testing::pumpUntil;

TEST(WSocket, ConnectsSendsReceivesAndClosesDuringTheCall) {
    Peer peer("127.0.0.31", 0);
    ASSERT_GE(peer.listener, 0);
    TWSocket s(nullptr);
    SocketEvents events;
    events.attach(s);
    std::string received;
    s.OnDataAvailable = [&](TObject*, unsigned short) {
        char buffer[2048];
        // Reads at most 2047 bytes into the 2048-byte buffer and appends only what a positive
        // count says arrived.
        int n = s.Receive(buffer, 2047);
        if (n > 0) received.append(buffer, std::size_t(n));
    };
    s.Addr = "127.0.0.31";
    s.Port = std::to_string(peer.port());
    s.Connect();
    // The peer accepts the connection, and the connect event is only awaited afterwards, by
    // pumping events for up to 3000 ms.
    peer.accept();
    ASSERT_TRUE(pumpUntil([&] { return !events.log.empty(); }, 3000));
    EXPECT_EQ(events.log, std::vector<std::string>{"connected"});

    EXPECT_EQ(s.Send("\x1b\x06", 2), 2);
    char frame[2] = {};
    // MSG_WAITALL keeps the peer's recv waiting until both bytes are there, so a frame split in
    // transit still compares whole.
    ASSERT_EQ(recv(peer.connection, frame, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::string(frame, 2), "\x1b\x06");

    // A reply sent in two pieces reaches the handler as it comes.
    ASSERT_EQ(write(peer.connection, "abcd", 4), 4);
    // Waiting for the first 4 bytes before writing "ef" keeps the two writes apart, so the handler
    // meets them as separate pieces.
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 4; }, 3000));
    ASSERT_EQ(write(peer.connection, "ef", 2), 2);
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 6; }, 3000));
    EXPECT_EQ(received, "abcdef");

    // No pumping happens between Close and the check, so "closed" is logged during the Close call
    // itself.
    s.Close();
    EXPECT_EQ(events.log, (std::vector<std::string>{"connected", "closed"}));
    EXPECT_EQ(s.State(), wsClosed);
    // A second Close on a closed socket logs nothing, and the log stays at two entries.
    s.Close(); // nothing more
    EXPECT_EQ(events.log.size(), 2u);
}

TEST(WSocket, RefusedAttemptReportsFailureThenClosed) {
    TWSocket s(nullptr);
    SocketEvents events;
    events.attach(s);
    s.Addr = "127.0.0.32";
    s.Port = "4712"; // nobody listens
    s.Connect();
    ASSERT_TRUE(pumpUntil([&] { return events.log.size() >= 2; }, 3000));
    EXPECT_EQ(events.log, (std::vector<std::string>{"failed", "closed"}));
}

TEST(WSocket, PeerDroppingTheConnectionIsReportedAndSendWithoutConnectionRaises) {
    Peer peer("127.0.0.33", 0);
    ASSERT_GE(peer.listener, 0);
    TWSocket s(nullptr);
    SocketEvents events;
    events.attach(s);
    // Send before any Connect throws ESocketException, and again after the peer has closed.
    EXPECT_THROW(s.Send("x", 1), ESocketException);
    s.Addr = "127.0.0.33";
    s.Port = std::to_string(peer.port());
    s.Connect();
    peer.accept();
    ASSERT_TRUE(pumpUntil([&] { return events.log.size() == 1; }, 3000));
    // The peer closes its end, and the socket reports this as the second log entry.
    close(peer.connection);
    peer.connection = -1;
    ASSERT_TRUE(pumpUntil([&] { return events.log.size() == 2; }, 3000));
    EXPECT_EQ(events.log.back(), "closed");
    EXPECT_THROW(s.Send("x", 1), ESocketException);
}

TEST(WSocket, UdpSendsAndReceivesDatagrams) {
    // Addresses of this process alone: another run of the tests at the same time has its own.
    const std::string addressA = testsupport::DeviceSimulator::loopbackAddressForProcess(1);
    const std::string addressB = testsupport::DeviceSimulator::loopbackAddressForProcess(2);
    TWSocket a(nullptr), b(nullptr);
    b.Proto = "udp";
    b.LocalAddr = addressB;
    b.LocalPort = "45760";
    b.Addr = addressA;
    b.Port = "45761";
    b.Connect();
    a.Proto = "udp";
    a.LocalAddr = addressA;
    a.LocalPort = "45761";
    a.Addr = addressB;
    a.Port = "45760";
    a.Connect();
    std::vector<std::string> got;
    // Each datagram arrives through its own Receive, so got holds two strings rather than one
    // merged text; 64 bytes holds either message.
    b.OnDataAvailable = [&](TObject*, unsigned short) {
        char buffer[64];
        int n = b.Receive(buffer, sizeof buffer);
        if (n > 0) got.emplace_back(buffer, std::size_t(n));
    };
    a.Send("Call_VKM", 8);
    a.Send("second", 6);
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 2; }, 3000));
    EXPECT_EQ(got, (std::vector<std::string>{"Call_VKM", "second"}));
}

} // namespace
