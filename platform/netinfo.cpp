/*
 * Answers questions about the PC's own network presence through POSIX calls: whether a socket can
 * be made, the host name, the first IPv4 address a name resolves to, and the IPv4 interfaces with
 * their flags. Each system lookup first checks a function-local override that the testing
 * functions set, and a non-empty override answers instead of the system. networkAddress and
 * broadcastInterfaceIndexes only choose from a list that ipv4Interfaces returned, so a caller can
 * take the list once and pass it to both.
 */
#include "platform/netinfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {
// Function-local statics are built on first use, so the overrides exist before any lookup,
// whatever the order of static initialisation.
std::function<bool(String&)>& hostNameOverride() {
    static std::function<bool(String&)> f;
    return f;
}
std::function<std::optional<TIPv4Address>(const String&)>& addressOverride() {
    static std::function<std::optional<TIPv4Address>(const String&)> f;
    return f;
}
std::function<bool()>& socketsOverride() {
    static std::function<bool()> f;
    return f;
}
std::function<std::vector<TNetInterface>()>& interfacesOverride() {
    static std::function<std::vector<TNetInterface>()> f;
    return f;
}
} // namespace

bool socketsAvailable() {
    if (socketsOverride()) return socketsOverride()();
    // A throwaway UDP socket serves as the probe and is closed at once.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    close(s);
    return true;
}

bool localHostName(String& name) {
    if (hostNameOverride()) return hostNameOverride()(name);
    char buffer[1024];
    if (gethostname(buffer, sizeof buffer) != 0) return false;
    // gethostname need not terminate a name it had to cut short, so the last byte is forced to
    // zero.
    buffer[sizeof buffer - 1] = '\0';
    name = buffer;
    return true;
}

std::optional<TIPv4Address> firstIPv4Address(const String& name) {
    if (addressOverride()) return addressOverride()(name);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* list = nullptr;
    // Any resolver error, or an empty result, gives no address.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return std::nullopt;
    std::optional<TIPv4Address> first;
    // The loop ends at the first AF_INET entry that carries an address, because `first` is then
    // set.
    for (addrinfo* a = list; a && !first; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        TIPv4Address bytes;
        std::memcpy(bytes.data(), &in->sin_addr.s_addr, 4); // network order: a, b, c, d
        first = bytes;
    }
    freeaddrinfo(list);
    return first;
}

std::vector<TNetInterface> ipv4Interfaces() {
    if (interfacesOverride()) return interfacesOverride()();
    std::vector<TNetInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        // getifaddrs lists one entry per address and family; entries without an IPv4 address are
        // skipped.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        String name = a->ifa_name;
        // An address label ("eth0:1") names its interface before the colon.
        int index = int(if_nametoindex(name.substr(0, name.find(':')).c_str()));
        // Index 0 means the name matched no interface, so the entry is dropped.
        if (index == 0) continue;
        // Only the first IPv4 address of each interface is kept; a later entry with the same
        // index, such as a label "eth0:1", is skipped.
        if (std::any_of(list.begin(), list.end(), [&](const TNetInterface& i) { return i.index == index; }))
            continue;
        TNetInterface i;
        i.name = name.substr(0, name.find(':'));
        i.index = index;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        std::memcpy(i.address.data(), &in->sin_addr.s_addr, 4); // network order: a, b, c, d
        i.up = (a->ifa_flags & IFF_UP) != 0;
        i.broadcast = (a->ifa_flags & IFF_BROADCAST) != 0;
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        list.push_back(i);
    }
    freeifaddrs(all);
    return list;
}

std::optional<TIPv4Address> networkAddress(const std::vector<TNetInterface>& interfaces) {
    for (const TNetInterface& i : interfaces)
        if (i.up && !i.loopback) return i.address;
    return std::nullopt;
}

std::vector<int> broadcastInterfaceIndexes(const std::vector<TNetInterface>& interfaces) {
    std::vector<int> chosen;
    for (const TNetInterface& i : interfaces)
        if (i.up && i.broadcast && !i.loopback) chosen.push_back(i.index);
    // Loopback is used only when no up broadcast interface exists; for example, lo together with a
    // down eth0 gives lo's index alone.
    if (chosen.empty())
        for (const TNetInterface& i : interfaces)
            if (i.up && i.loopback) chosen.push_back(i.index);
    return chosen;
}

namespace platform::testing {
void replaceHostLookup(std::function<bool(String&)> hostName,
                       std::function<std::optional<TIPv4Address>(const String&)> address,
                       std::function<bool()> sockets) {
    hostNameOverride() = std::move(hostName);
    addressOverride() = std::move(address);
    socketsOverride() = std::move(sockets);
}

void replaceInterfaces(std::function<std::vector<TNetInterface>()> interfaces) {
    interfacesOverride() = std::move(interfaces);
}
} // namespace platform::testing
