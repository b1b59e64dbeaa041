/*
 * Decodes the devices' 22-byte reply records, sorts the first datagram after a set-address packet
 * into confirmed, refused or a stray scan record, builds the 12-byte set-address packet and turns
 * a typed dotted address into four octets. The functions keep no state; each works only on the
 * bytes and counts passed in.
 */
#include "netscan/scan_protocol.h"

#include <cstdio>
#include <cstring>

std::optional<TScanRecord> scanRecordAt(const std::uint8_t* data, int count, int at) {
    // The size check comes first, so byte 20 and the six hardware bytes read below always lie
    // inside the data; a negative offset gives no record.
    if (at < 0 || count - at < SCAN_RECORD_SIZE) return std::nullopt;
    const std::uint8_t* r = data + at;
    if (std::memcmp(r, "VKM", 3) != 0 || r[20] != 3) return std::nullopt;
    TScanRecord record;
    // High byte first: bytes 0x01 and 0x2C give device number 300.
    record.deviceNumber = unsigned(r[3]) << 8 | r[4];
    std::memcpy(record.address.data(), r + 6, 4);
    record.port = unsigned(r[11]) << 8 | r[12];
    std::memcpy(record.mac.data(), r + 14, 6);
    return record;
}

TSetAddressReply judgeSetAddressReply(const std::uint8_t* data, int count) {
    // The whole-record test runs before the confirmation test because a record also begins with
    // "VKM" and could hold 13 in its byte 5.
    if (scanRecordAt(data, count, 0)) return TSetAddressReply::ScanRecord;
    if (count >= 6 && std::memcmp(data, "VKM", 3) == 0 && data[5] == 13) return TSetAddressReply::Confirmed;
    return TSetAddressReply::Refused;
}

std::array<std::uint8_t, SET_ADDRESS_PACKET_SIZE> setAddressPacket(int deviceNumber,
                                                                   const TScanOctets& address) {
    std::array<std::uint8_t, SET_ADDRESS_PACKET_SIZE> packet{'S', 'e', 't', '_', 'I', 'P'};
    // Device 300 gives bytes 1 and 44; for numbers above 65535 the casts keep only the two low
    // bytes.
    packet[6] = std::uint8_t(deviceNumber / 256);
    packet[7] = std::uint8_t(deviceNumber % 256);
    std::memcpy(packet.data() + 8, address.data(), 4);
    return packet;
}

bool checkIpText(const String& text, TScanOctets& octets) {
    // This runs before sscanf because %u would also accept a sign or leading blanks.
    if (text.find_first_not_of("0123456789.") != String::npos) return false;
    unsigned n[4] = {};
    char after = 0;
    // The %c takes whatever follows the fourth number, so a fifth field means a text too long.
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &n[0], &n[1], &n[2], &n[3], &after) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (n[i] > 255) return false;
        octets[std::size_t(i)] = std::uint8_t(n[i]);
    }
    return true;
}
