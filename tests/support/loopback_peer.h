// A plain TCP peer for the socket tests: a listening socket on a loopback address of its own,
// and the one connection it takes.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

struct Peer {
    int listener = -1, connection = -1;
    Peer(const char* address, int port) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0) {
            close(listener);
            listener = -1;
        }
    }
    ~Peer() {
        if (connection >= 0) close(connection);
        if (listener >= 0) close(listener);
    }
    // The port listened on: port 0 lets the system choose a free one, so that another run of the
    // tests on the machine at the same time cannot hold it.
    int port() const {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0) return -1;
        return ntohs(a.sin_port);
    }
    void accept() { connection = ::accept(listener, nullptr, nullptr); }
    void write(const std::string& s) {
        ASSERT_EQ(::write(connection, s.data(), s.size()), ssize_t(s.size()));
    }
};

} // namespace testsupport
