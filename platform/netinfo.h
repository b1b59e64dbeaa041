// The PC's own host name and the IPv4 address it resolves to, and its network interfaces.
#pragma once

#include "platform/text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

using TIPv4Address = std::array<std::uint8_t, 4>;

// Whether this process can use IPv4 sockets at all (it may not, in a sandbox or out of descriptors).
bool socketsAvailable();
// The host name; false when the system cannot tell it.
bool localHostName(String& name);
// The first IPv4 address the name resolves to, in the resolver's order; none when it has none.
std::optional<TIPv4Address> firstIPv4Address(const String& name);

// An interface with an IPv4 address, as the system lists it.
struct TNetInterface {
    String name;
    int index = 0;          // the system's interface index
    TIPv4Address address{}; // the first IPv4 address the system lists for it
    bool up = false;
    bool broadcast = false; // can send link broadcasts
    bool loopback = false;
};

// The interfaces with an IPv4 address, one entry per interface, in the system's order.
std::vector<TNetInterface> ipv4Interfaces();
// The PC's address in its network: the address of the first interface that is up and is not
// loopback; none when there is no such interface.
std::optional<TIPv4Address> networkAddress(const std::vector<TNetInterface>& interfaces);
// The interfaces a datagram to 255.255.255.255 is sent out of, one send each: the system sends
// such a datagram only through the interface of its default route, which need not be the one
// the devices are on. Every up, broadcast-capable interface; loopback only when none is up.
std::vector<int> broadcastInterfaceIndexes(const std::vector<TNetInterface>& interfaces);

namespace platform::testing {
// Answers the lookups above from the test's functions (empty functions: the system again), so
// that tests never depend on, or query, the host's name service.
void replaceHostLookup(std::function<bool(String&)> hostName,
                       std::function<std::optional<TIPv4Address>(const String&)> address,
                       std::function<bool()> sockets = {});
// Answers ipv4Interfaces from the test's function (an empty function: the system again), so that
// tests never depend on the host's own interfaces.
void replaceInterfaces(std::function<std::vector<TNetInterface>()> interfaces);
} // namespace platform::testing
