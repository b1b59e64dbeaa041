#pragma once

// The yardstick for the program's TCP transfers: the least a client can do for programming and
// read-back over the command protocol. Plain blocking sockets, no GUI, no event loop: send a unit
// in one write, wait for exactly the reply it needs, go on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace bench {

class StopAndWaitClient {
public:
    static constexpr int kBlock = 64;
    static constexpr int kImageBlocks = 256;
    static constexpr int kSetupBlocks = 2;

    ~StopAndWaitClient() { close(); }

    bool connect(const std::string& address, std::uint16_t port) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval limit{2, 0}; // a silent device ends the run instead of hanging it
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close();
            return false;
        }
        return true;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Frame, 256 image blocks, EEPROM frame, 2 setup blocks; every unit acknowledged.
    bool program(const std::uint8_t* image, const std::uint8_t* setup) {
        if (!send(frame("SEI8446OBXJojf"), 15) || !acknowledged()) return false;
        for (int i = 0; i < kImageBlocks; ++i)
            if (!send(image + kBlock * i, kBlock) || !acknowledged()) return false;
        if (!send(frame("VKM2000EEPRxxx"), 15) || !acknowledged()) return false;
        for (int i = 0; i < kSetupBlocks; ++i)
            if (!send(setup + kBlock * i, kBlock) || !acknowledged()) return false;
        return true;
    }

    // Frame, then 256 image blocks each acknowledged, the EEPROM frame right after the 256th
    // acknowledgement, then 2 setup blocks each acknowledged.
    bool readBack(std::uint8_t* image, std::uint8_t* setup) {
        if (!send(frame("PROMREADvkmxxx"), 15)) return false;
        for (int i = 0; i < kImageBlocks + kSetupBlocks; ++i) {
            std::uint8_t* into = i < kImageBlocks ? image + kBlock * i : setup + kBlock * (i - kImageBlocks);
            if (!receive(into, kBlock) || !send(kAck, 2)) return false;
            if (i == kImageBlocks - 1 && !send(frame("DDFEGULVBFaiav"), 15)) return false;
        }
        return true;
    }

private:
    static constexpr std::uint8_t kAck[2] = {0x1B, 0x06};

    const std::uint8_t* frame(const char* token) {
        frame_[0] = 0x1B;
        std::memcpy(frame_ + 1, token, 14);
        return frame_;
    }
    bool send(const std::uint8_t* data, int n) {
        return ::send(fd_, data, std::size_t(n), MSG_NOSIGNAL) == n;
    }
    bool receive(std::uint8_t* into, int n) {
        for (int got = 0; got < n;) {
            ssize_t r = ::recv(fd_, into + got, std::size_t(n - got), 0);
            if (r <= 0) return false;
            got += int(r);
        }
        return true;
    }
    bool acknowledged() {
        std::uint8_t reply[2];
        return receive(reply, 2) && reply[0] == kAck[0] && reply[1] == kAck[1];
    }

    int fd_ = -1;
    std::uint8_t frame_[15] = {};
};

} // namespace bench
