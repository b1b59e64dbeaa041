// Byte strings as they cross the link, for comparing what the program sent with what a transfer
// should look like.
#pragma once

#include "core/protocol.h"
#include "tests/support/device_simulator.h"

namespace testsupport {

inline Bytes bytesOf(const CommandFrame& f) {
    return Bytes(f.begin(), f.end());
}
inline Bytes bytesOf(const std::uint8_t* p, std::size_t n) {
    return Bytes(p, p + n);
}
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes repeat(const Bytes& b, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = out + b;
    return out;
}

} // namespace testsupport
