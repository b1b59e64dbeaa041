// One simulated scan device as a program of its own, for tests that put it into a network
// namespace of its own: scan_device <lifetime ms> <device number> <a.b.c.d>
// It answers until the lifetime ends or it is terminated.
#include "tests/support/scan_device.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    testsupport::ScanDevice device;
    device.number = unsigned(std::atoi(argv[2]));
    in_addr a{};
    if (inet_pton(AF_INET, argv[3], &a) != 1) return 2;
    std::memcpy(device.address.data(), &a, 4);
    int lifetime = std::atoi(argv[1]);
    testsupport::ScanDeviceConfig config;
    config.devices = {device};
    config.setAddressReplies = {testsupport::confirmation()};
    config.acceptNewAddress = true;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr); // the simulator's thread inherits the mask
    testsupport::ScanDeviceSimulator simulator(config, lifetime);
    if (!simulator.ok()) return 1;
    timespec limit{lifetime / 1000, (lifetime % 1000) * 1000000L};
    sigtimedwait(&stop, nullptr, &limit); // SIGTERM or the lifetime, whichever comes first
    return 0;
}
