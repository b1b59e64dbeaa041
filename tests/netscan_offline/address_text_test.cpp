// The network scan's checks that need no network: they run outside the private network
// namespace the scan tests need, so they run wherever the tests run.
#include "netscan/scan_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(NetScanAddressText, OnlyFourDecimalOctetsOfDigitsAndDotsPass) {
    struct {
        const char* text;
        bool valid;
        TScanOctets octets;
    } cases[] = {
        {"192.168.1.10", true, {192, 168, 1, 10}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"010.001.0.9", true, {10, 1, 0, 9}},
        {"256.1.1.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4 ", false, {}},
        {"1.2.3.4a", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4.", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1234.1.1.1", false, {}},
        {"1.2.3.1234", false, {}},
        {"1..2.3", false, {}},
        {"+1.2.3.4", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TScanOctets octets{};
        EXPECT_EQ(checkIpText(c.text, octets), c.valid);
        if (c.valid) {
            EXPECT_EQ(octets, c.octets);
        }
    }
}

} // namespace
