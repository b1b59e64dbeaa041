// The PC's own host name and the IPv4 address it resolves to.
#pragma once

#include "platform/text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

using TIPv4Address = std::array<std::uint8_t, 4>;

// Whether this process can use IPv4 sockets at all (it may not, in a sandbox or out of descriptors).
bool socketsAvailable();
// The host name; false when the system cannot tell it.
bool localHostName(String& name);
// The first IPv4 address the name resolves to, in the resolver's order; none when it has none.
std::optional<TIPv4Address> firstIPv4Address(const String& name);

namespace platform::testing {
// Answers the lookups above from the test's functions (empty functions: the system again), so
// that tests never depend on, or query, the host's name service.
void replaceHostLookup(std::function<bool(String&)> hostName,
                       std::function<std::optional<TIPv4Address>(const String&)> address,
                       std::function<bool()> sockets = {});
} // namespace platform::testing
