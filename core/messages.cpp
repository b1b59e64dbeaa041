#include "core/messages.h"

// Empty strings are constant-initialised, so the table is ready before any window exists and
// lives until the end of the process, whatever the order of the other units' globals.
std::array<String, MAIN_MESSAGE_COUNT> mainMessages;
