/*
 * Implements the scan-device simulator: reply-record encoding, the fixed set-address replies, and
 * a UDP responder on port 4576. The constructor binds the socket and starts a thread in run().
 * That thread polls until it is stopped or its lifetime ends, and passes probes to answerProbe and
 * set-address packets to answerSetAddress. Both reply through send(), which counts datagrams sent
 * in full. The device list and the recorded set-address packets are shared with the test's thread
 * under mutex_; the counters and the stop flag are atomics.
 */
#include "tests/support/scan_device.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

ScanBytes scanRecord(const ScanDevice& d) {
    // Bytes 0-2 are "VKM", 3-4 the number high byte first, 5 byte5, 6-9 the address, 11-12 the
    // port high byte first, 14-19 the MAC and 20 the kind. Bytes 10, 13 and 21 stay 0. Example:
    // port 4712 = 0x1268 gives 0x12 and 0x68.
    ScanBytes r(22, 0);
    std::memcpy(r.data(), "VKM", 3);
    r[3] = std::uint8_t(d.number >> 8);
    r[4] = std::uint8_t(d.number);
    r[5] = d.byte5;
    std::memcpy(&r[6], d.address.data(), 4);
    r[11] = std::uint8_t(d.port >> 8);
    r[12] = std::uint8_t(d.port);
    std::memcpy(&r[14], d.mac.data(), 6);
    r[20] = d.kind;
    return r;
}

ScanBytes confirmation() {
    return {'V', 'K', 'M', 0, 0, 13};
}
ScanBytes refusal() {
    return {'V', 'K', 'M', 0, 0, 0};
}

ScanDeviceSimulator::ScanDeviceSimulator(ScanDeviceConfig config, int lifetimeMs)
    : config_(std::move(config)) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // SO_REUSEADDR lets several simulators bind the same port at once.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(4576);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // A failed socket or bind leaves fd_ at -1, so ok() is false and no thread is started.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this, lifetimeMs] { run(lifetimeMs); });
}

ScanDeviceSimulator::~ScanDeviceSimulator() {
    // run() checks stop_ after each poll of at most 20 ms, so the join waits about that long at
    // most, plus any answer under way.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

std::vector<ScanBytes> ScanDeviceSimulator::setAddressPackets() const {
    std::lock_guard lock(mutex_);
    return setAddressPackets_;
}

std::vector<ScanDevice> ScanDeviceSimulator::devices() const {
    std::lock_guard lock(mutex_);
    return config_.devices;
}

void ScanDeviceSimulator::run(int lifetimeMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        // The short timeout lets the loop notice stop_ and the lifetime. A timeout and a poll
        // error both just loop again.
        if (poll(&p, 1, 20) <= 0) continue;
        std::uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n =
            recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0) continue;
        ScanBytes datagram(buffer, buffer + n);
        // Only an exact 8-byte "Call_VKM" counts as a probe, and only a 12-byte packet starting
        // "Set_IP" as a set-address packet. Any other datagram is ignored.
        if (n == 8 && std::memcmp(buffer, "Call_VKM", 8) == 0) {
            ++probes_;
            answerProbe(&from, length);
        } else if (n == 12 && std::memcmp(buffer, "Set_IP", 6) == 0) {
            answerSetAddress(datagram, &from, length);
        }
    }
}

void ScanDeviceSimulator::send(const ScanBytes& datagram, const void* to, unsigned length) {
    // Only a datagram sent in full is counted; a failed send is not retried.
    if (sendto(fd_, datagram.data(), datagram.size(), 0, static_cast<const sockaddr*>(to), length) ==
        ssize_t(datagram.size()))
        ++answers_;
}

void ScanDeviceSimulator::answerProbe(const void* to, unsigned length) {
    if (config_.silent) return;
    std::vector<ScanDevice> devices = this->devices();
    // strayBytes start the first datagram. With no devices and no oneDatagram, they still go out
    // alone at the check below when non-empty.
    ScanBytes datagram = config_.strayBytes;
    for (const ScanDevice& d : devices) {
        ScanBytes r = scanRecord(d);
        datagram.insert(datagram.end(), r.begin(), r.end());
        if (!config_.oneDatagram) {
            send(datagram, to, length);
            datagram.clear();
        }
    }
    if (!datagram.empty()) send(datagram, to, length);
    datagram.clear();
    for (int i = 0; i < config_.flood; ++i) {
        ScanDevice d;
        d.number = unsigned(1000 + i);
        ScanBytes r = scanRecord(d);
        datagram.insert(datagram.end(), r.begin(), r.end());
        // Example: flood 130 sends records 1000-1062, 1063-1125 and 1126-1129 as three datagrams.
        // Every record has default fields apart from its number.
        if ((i + 1) % 63 == 0 || i + 1 == config_.flood) {
            send(datagram, to, length);
            datagram.clear();
        }
    }
}

void ScanDeviceSimulator::answerSetAddress(const ScanBytes& packet, const void* to, unsigned length) {
    // Bytes 6-7 name the device, high byte first, and bytes 8-11 carry the new address. The packet
    // is recorded even when no device matches or the simulator is silent.
    unsigned number = unsigned(packet[6]) << 8 | packet[7];
    bool addressed = false;
    {
        std::lock_guard lock(mutex_);
        setAddressPackets_.push_back(packet);
        for (ScanDevice& d : config_.devices)
            if (d.number == number) {
                addressed = true;
                if (config_.acceptNewAddress) std::memcpy(d.address.data(), &packet[8], 4);
            }
    }
    // The replies are sent after the lock is released, once per packet, however many devices share
    // the number.
    if (!addressed || config_.silent) return;
    for (const ScanBytes& reply : config_.setAddressReplies) send(reply, to, length);
}

} // namespace testsupport
