// The network scan protocol: the probe, the devices' reply records, the set-address packet and
// its reply, and the check of a typed dotted address.
#pragma once

#include "platform/text.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr int SCAN_PORT = 4576;
constexpr int SCAN_BUFFER_SIZE = 20000; // replies of one scan, about 900 records
constexpr int SCAN_RECORD_SIZE = 22;
constexpr int SET_ADDRESS_PACKET_SIZE = 12;
constexpr char SCAN_PROBE[] = "Call_VKM"; // sent without its terminator
constexpr int SCAN_PROBE_SIZE = 8;

using TScanOctets = std::array<std::uint8_t, 4>;

// One device as its reply record describes it.
struct TScanRecord {
    unsigned deviceNumber = 0;
    TScanOctets address{};
    unsigned port = 0;
    std::array<std::uint8_t, 6> mac{};
};

// The record that starts at offset `at` of the `count` received bytes: "VKM" there and 3 in its
// byte 20. A record cut off by the end of the data is none.
std::optional<TScanRecord> scanRecordAt(const std::uint8_t* data, int count, int at);

enum class TSetAddressReply { Confirmed, Refused, ScanRecord };
// What the first datagram after a set-address packet says: "VKM" with 13 in byte 5 confirms, a
// device's scan reply record (a late answer to the probe) is no reply at all, anything else refuses.
TSetAddressReply judgeSetAddressReply(const std::uint8_t* data, int count);

// "Set_IP", the device number (its two low bytes, high first) and the new address.
std::array<std::uint8_t, SET_ADDRESS_PACKET_SIZE> setAddressPacket(int deviceNumber,
                                                                   const TScanOctets& address);

// A dotted address of four decimal numbers of at most three digits and at most 255 each, made of
// digits and dots only and with nothing after the fourth number; its octets into `octets`.
bool checkIpText(const String& text, TScanOctets& octets);
