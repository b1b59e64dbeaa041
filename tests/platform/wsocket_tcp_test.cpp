// The TCP side of the socket component on its descriptor: data left to a later read, a peer that
// closes with data still waiting, a write larger than the connection takes at once, closing from
// inside the data event, and a peer given by name.
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "tests/support/loopback_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testsupport::Peer;

using platform::testing::pumpFor;
using platform::testing::pumpUntil;

struct Connected {
    TWSocket socket{nullptr};
    std::vector<std::string> log;
    Connected(Peer& peer, const char* address) {
        socket.OnSessionConnected = [this](TObject*, unsigned short e) {
            log.push_back(e ? "failed" : "connected");
        };
        socket.OnSessionClosed = [this](TObject*, unsigned short) { log.push_back("closed"); };
        socket.Addr = address;
        socket.Port = std::to_string(peer.port());
        socket.Connect();
        fcntl(peer.listener, F_SETFL, O_NONBLOCK);
        pumpUntil(
            [&] {
                if (peer.connection < 0) peer.accept();
                return !log.empty() && peer.connection >= 0;
            },
            3000);
        fcntl(peer.connection, F_SETFL, 0);
    }
};

TEST(WSocketTcp, DataTheHandlerDoesNotTakeWaitsForItsNextRead) {
    Peer peer("127.0.0.41", 0);
    ASSERT_GE(peer.listener, 0);
    Connected c(peer, "127.0.0.41");
    ASSERT_EQ(c.log, std::vector<std::string>{"connected"});
    int events = 0;
    c.socket.OnDataAvailable = [&](TObject*, unsigned short) { ++events; };
    peer.write("abcdef");
    ASSERT_TRUE(pumpUntil([&] { return events > 0; }, 3000));
    pumpFor(50);
    EXPECT_EQ(events, 1); // no event after event for data nobody reads

    // A handler that reads takes it, and hears of what it leaves.
    std::string got;
    c.socket.OnDataAvailable = [&](TObject*, unsigned short) {
        char b[4];
        int n = c.socket.Receive(b, sizeof b);
        if (n > 0) got.append(b, std::size_t(n));
    };
    char first[2];
    ASSERT_EQ(c.socket.Receive(first, 2), 2);
    ASSERT_TRUE(pumpUntil([&] { return got == "cdef"; }, 3000));
    peer.write("gh");
    ASSERT_TRUE(pumpUntil([&] { return got == "cdefgh"; }, 3000));
    EXPECT_EQ(c.log, std::vector<std::string>{"connected"});
}

TEST(WSocketTcp, APeerThatClosesIsReportedOnceItsDataIsRead) {
    Peer peer("127.0.0.42", 0);
    ASSERT_GE(peer.listener, 0);
    Connected c(peer, "127.0.0.42");
    std::string got;
    c.socket.OnDataAvailable = [&](TObject*, unsigned short) {
        char b[2048];
        int n = c.socket.Receive(b, sizeof b);
        if (n > 0) got.append(b, std::size_t(n));
    };
    peer.write("last words");
    close(peer.connection);
    peer.connection = -1;
    ASSERT_TRUE(pumpUntil([&] { return c.log.size() == 2; }, 3000));
    EXPECT_EQ(got, "last words");
    EXPECT_EQ(c.log.back(), "closed");
    EXPECT_EQ(c.socket.State(), wsClosed);
    EXPECT_THROW(c.socket.Send("x", 1), ESocketException);
}

TEST(WSocketTcp, AWriteLargerThanTheConnectionTakesArrivesWholeAndInOrder) {
    Peer peer("127.0.0.43", 0);
    ASSERT_GE(peer.listener, 0);
    Connected c(peer, "127.0.0.43");
    std::string big(8 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 + i / 4096);
    EXPECT_EQ(c.socket.Send(big.data(), int(big.size())), int(big.size()));
    EXPECT_EQ(c.socket.Send("tail", 4), 4); // queued behind the rest
    fcntl(peer.connection, F_SETFL, O_NONBLOCK);
    std::string got;
    char b[65536];
    pumpUntil(
        [&] {
            for (ssize_t n; (n = read(peer.connection, b, sizeof b)) > 0;) got.append(b, std::size_t(n));
            return got.size() >= big.size() + 4;
        },
        20000);
    ASSERT_EQ(got.size(), big.size() + 4);
    EXPECT_TRUE(got.compare(0, big.size(), big) == 0);
    EXPECT_EQ(got.substr(big.size()), "tail");
    EXPECT_EQ(c.socket.SendCount(), 2u);
}

TEST(WSocketTcp, ClosingInsideTheDataEventEndsTheConnectionThere) {
    Peer peer("127.0.0.44", 0);
    ASSERT_GE(peer.listener, 0);
    Connected c(peer, "127.0.0.44");
    c.socket.OnDataAvailable = [&](TObject*, unsigned short) {
        char b[16];
        c.socket.Receive(b, sizeof b);
        c.socket.Close();
        c.log.push_back("after close");
    };
    peer.write("\x1b\x06");
    ASSERT_TRUE(pumpUntil([&] { return c.log.size() == 3; }, 3000));
    pumpFor(30);
    EXPECT_EQ(c.log, (std::vector<std::string>{"connected", "closed", "after close"}));
    char b[4];
    EXPECT_EQ(read(peer.connection, b, sizeof b), 0); // the peer sees the end
}

TEST(WSocketTcp, APeerGivenByNameIsLookedUpFirst) {
    Peer peer("127.0.0.1", 0);
    ASSERT_GE(peer.listener, 0);
    TWSocket s(nullptr);
    std::vector<std::string> log;
    s.OnSessionConnected = [&](TObject*, unsigned short e) { log.push_back(e ? "failed" : "connected"); };
    s.Addr = "localhost"; // from the hosts file
    s.Port = std::to_string(peer.port());
    s.Connect();
    EXPECT_EQ(s.State(), wsConnecting);
    // The look-up runs in the background: take the connection once it comes.
    fcntl(peer.listener, F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (peer.connection < 0) peer.accept();
            return !log.empty();
        },
        5000));
    EXPECT_EQ(log, std::vector<std::string>{"connected"});
}

// A dotted address is four decimal numbers: a leading zero does not make an octet octal, and
// digits and dots that are no such address are never handed to a name lookup (which would take
// "127.0.1" as 127.0.0.1).
TEST(WSocketTcp, DottedAddressesAreDecimalAndNeverLookedUp) {
    struct {
        const char* typed;
        const char* peer; // where a listener waits
        bool connects;
    } cases[] = {
        {"127.0.0.010", "127.0.0.10", true}, {"127.000.000.008", "127.0.0.8", true},
        {"127.0.0.09", "127.0.0.9", true},   {"0127.00.1.0255", "127.0.1.255", true},
        {"127.0.1", "127.0.0.1", false},     {"127.0.0.256", "127.0.1.0", false},
        {"127.0.0.1.", "127.0.0.1", false},  {"2130706433", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Peer peer(c.peer, 0);
        ASSERT_GE(peer.listener, 0);
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        ASSERT_EQ(getsockname(peer.listener, reinterpret_cast<sockaddr*>(&bound), &size), 0);
        fcntl(peer.listener, F_SETFL, O_NONBLOCK);
        std::vector<std::string> log;
        TWSocket socket(nullptr);
        socket.OnSessionConnected = [&](TObject*, unsigned short e) {
            log.push_back(e ? "failed" : "connected");
        };
        socket.Addr = c.typed;
        socket.Port = std::to_string(ntohs(bound.sin_port));
        socket.Connect();
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (peer.connection < 0) peer.accept();
                return !log.empty() && (log[0] == "failed" || peer.connection >= 0);
            },
            3000));
        EXPECT_EQ(log[0], c.connects ? "connected" : "failed");
        EXPECT_EQ(peer.connection >= 0, c.connects);
        EXPECT_EQ(socket.Addr, c.typed);
        socket.Close();
    }
}

} // namespace
