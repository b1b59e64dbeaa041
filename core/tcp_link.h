// The device's TCP link.
#pragma once

constexpr int DEVICE_TCP_PORT = 4712;
// One receive event takes at most this much from the socket.
constexpr int TCP_READ_MAX = 2047;
