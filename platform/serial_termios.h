// The termios form of a DCB. Inside the platform layer only (it brings in <termios.h>).
#pragma once

#include "platform/serial_port.h"

#include <termios.h>

namespace platform {

// Puts the DCB's frame format, handshakes, flow-control characters and rate into t (raw mode,
// other fields kept). A rate without a B constant is left to termios2 and shows as B38400 here.
// False, with t unspecified, for settings no UART can do.
bool termiosForDcb(const DCB& dcb, termios& t);

} // namespace platform
