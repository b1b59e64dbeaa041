// Time, the mouse pointer and the beep.
#pragma once

#include "platform/text.h"

#include <cstdint>

// Milliseconds since an arbitrary start, monotonic; wraps like a 32-bit counter.
std::uint32_t GetTickCount();

struct TLocalTime {
    int year, month, day, hour, minute, second, dayOfWeek; // dayOfWeek: 0 = Sunday
};
TLocalTime localTimeNow();

struct TPoint {
    int x = 0, y = 0;
};
bool GetCursorPos(TPoint& point);
bool SetCursorPos(int x, int y);
void MessageBeep();

// The process's working folder (Windows-1252), without a trailing separator.
String currentDirectory();
