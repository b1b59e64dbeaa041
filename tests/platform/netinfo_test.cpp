// Which interfaces a datagram to the broadcast address leaves through, and which one's address is
// the PC's address in its network.
#include "platform/netinfo.h"

#include <gtest/gtest.h>

namespace {

// Builds an interface with only name, index and the three flags set, naming it after its index
// (index 2 gives "if2"); every other field keeps the default of TNetInterface.
TNetInterface iface(int index, bool up, bool broadcast, bool loopback) {
    TNetInterface i;
    i.name = "if" + std::to_string(index);
    i.index = index;
    i.up = up;
    i.broadcast = broadcast;
    i.loopback = loopback;
    return i;
}

// Index 1 is an up loopback without the broadcast flag; the cases show it is chosen only when no
// other interface is both up and broadcast-capable, and that a loopback that is down gives an
// empty list.
TEST(BroadcastInterfaces, EveryUpBroadcastInterfaceAndLoopbackOnlyWhenNoneIsUp) {
    const TNetInterface lo = iface(1, true, false, true);
    struct {
        const char* what;
        std::vector<TNetInterface> interfaces;
        // The expected indexes are compared as a whole vector, so their order counts as well as
        // which ones are present.
        std::vector<int> chosen;
    } cases[] = {
        {"two cards up: both, not loopback",
         {lo, iface(2, true, true, false), iface(3, true, true, false)},
         {2, 3}},
        {"a card down is left out", {lo, iface(2, false, true, false), iface(3, true, true, false)}, {3}},
        {"a point-to-point link has no broadcast",
         {lo, iface(2, true, false, false), iface(3, true, true, false)},
         {3}},
        {"nothing else up: loopback", {lo, iface(2, false, true, false), iface(3, true, false, false)}, {1}},
        {"loopback down too: none", {iface(1, false, false, true)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(broadcastInterfaceIndexes(c.interfaces), c.chosen);
    }
}

TEST(NetworkAddress, TheFirstUpInterfaceThatIsNotLoopbackInTheSystemsOrder) {
    // Takes the interface by value and gives it the address 10.0.0.last; below, last equals the
    // index, so the chosen address shows which interface won.
    auto withAddress = [](TNetInterface i, std::uint8_t last) {
        i.address = {10, 0, 0, last};
        return i;
    };
    const TNetInterface lo = withAddress(iface(1, true, false, true), 1);
    const TNetInterface down = withAddress(iface(2, false, true, false), 2);
    const TNetInterface pointToPoint = withAddress(iface(3, true, false, false), 3);
    const TNetInterface card = withAddress(iface(4, true, true, false), 4);
    // Card (index 4) leads the second case, so the list's order and not the index decides; the
    // third shows that a link without broadcast counts and wins by coming first.
    struct {
        const char* what;
        std::vector<TNetInterface> interfaces;
        std::optional<TIPv4Address> chosen;
    } cases[] = {
        {"loopback and a card down are passed over", {lo, down, card}, TIPv4Address{10, 0, 0, 4}},
        {"the system's order, not the index", {card, lo, pointToPoint}, TIPv4Address{10, 0, 0, 4}},
        {"a link without broadcast counts", {lo, pointToPoint, card}, TIPv4Address{10, 0, 0, 3}},
        {"only loopback and a card down: none", {lo, down}, std::nullopt},
        {"no interface: none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(networkAddress(c.interfaces), c.chosen);
    }
}

} // namespace
