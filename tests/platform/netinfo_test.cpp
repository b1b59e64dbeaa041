// Which interfaces a datagram to the broadcast address leaves through.
#include "platform/netinfo.h"

#include <gtest/gtest.h>

namespace {

TNetInterface iface(int index, bool up, bool broadcast, bool loopback) {
    TNetInterface i;
    i.name = "if" + std::to_string(index);
    i.index = index;
    i.up = up;
    i.broadcast = broadcast;
    i.loopback = loopback;
    return i;
}

TEST(BroadcastInterfaces, EveryUpBroadcastInterfaceAndLoopbackOnlyWhenNoneIsUp) {
    const TNetInterface lo = iface(1, true, false, true);
    struct {
        const char* what;
        std::vector<TNetInterface> interfaces;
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

} // namespace
