#pragma once

// Devices on the local network as the scan window meets them: a UDP socket on port 4576 that
// answers the probe "Call_VKM" with reply records and a set-address packet "Set_IP" with the
// reply the test asks for. It runs on a thread of its own and shares no code with the program,
// so a test against it checks the program's bytes on the wire.
//
// How the devices behave where the program cannot tell: replies go to the address and port the
// probe came from; only the device whose number a set-address packet names answers it, and a
// device told to accept takes the new address for later scans.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

using ScanBytes = std::vector<std::uint8_t>;

struct ScanDevice {
    unsigned number = 1;
    std::array<std::uint8_t, 4> address{192, 168, 1, 10};
    unsigned port = 4712;
    std::array<std::uint8_t, 6> mac{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::uint8_t kind = 3;  // byte 20: the program takes only 3
    std::uint8_t byte5 = 0; // not read by the program's scan
};

// A device's 22-byte reply record.
ScanBytes scanRecord(const ScanDevice& d);
// Set-address replies: a confirmation ("VKM", 13 in byte 5) and a refusal.
ScanBytes confirmation();
ScanBytes refusal();

struct ScanDeviceConfig {
    std::vector<ScanDevice> devices{};
    bool oneDatagram = false;                   // every record in one datagram, else one datagram per record
    ScanBytes strayBytes{};                     // sent before the first record, in the same datagram
    bool silent = false;                        // hears everything, answers nothing
    int flood = 0;                              // further records of made-up devices, in datagrams of 63
    std::vector<ScanBytes> setAddressReplies{}; // datagrams sent, in order, to an addressed device's packet
    bool acceptNewAddress = false;              // the addressed device takes the new address
};

class ScanDeviceSimulator {
public:
    // Binds 0.0.0.0:4576, shared with other simulators (each hears every broadcast). It stops by
    // itself after `lifetimeMs`.
    explicit ScanDeviceSimulator(ScanDeviceConfig config, int lifetimeMs = 60000);
    ~ScanDeviceSimulator();
    ScanDeviceSimulator(const ScanDeviceSimulator&) = delete;
    ScanDeviceSimulator& operator=(const ScanDeviceSimulator&) = delete;

    bool ok() const { return fd_ >= 0; }
    int probes() const { return probes_; }            // probes heard
    int answers() const { return answers_; }          // datagrams sent
    std::vector<ScanBytes> setAddressPackets() const; // set-address packets heard, as they came
    std::vector<ScanDevice> devices() const;

private:
    void run(int lifetimeMs);
    void answerProbe(const void* to, unsigned length);
    void answerSetAddress(const ScanBytes& packet, const void* to, unsigned length);
    void send(const ScanBytes& datagram, const void* to, unsigned length);

    ScanDeviceConfig config_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> probes_{0};
    std::atomic<int> answers_{0};
    mutable std::mutex mutex_;
    std::vector<ScanBytes> setAddressPackets_;
    std::thread thread_;
};

} // namespace testsupport
