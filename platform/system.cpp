/*
 * Maps the Windows-style time, cursor, beep and working-folder calls onto the steady clock, the C
 * time functions, Qt and getcwd.
 */
#include "platform/system.h"

#include <QApplication>
#include <QCursor>

#include <chrono>
#include <ctime>
#include <unistd.h>

std::uint32_t GetTickCount() {
    using namespace std::chrono;
    // Only the low 32 bits of the millisecond count are kept, so the value wraps about every 49.7
    // days.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TLocalTime localTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     local.tm_wday};
}

bool GetCursorPos(TPoint& point) {
    if (!QGuiApplication::instance()) return false;
    QPoint p = QCursor::pos();
    point = {p.x(), p.y()};
    return true;
}

bool SetCursorPos(int x, int y) {
    if (!QGuiApplication::instance()) return false;
    QCursor::setPos(x, y);
    return true;
}

void MessageBeep() {
    if (QGuiApplication::instance()) QApplication::beep();
}

String currentDirectory() {
    char buffer[4096];
    // A path longer than the buffer makes getcwd fail, and "." comes back instead.
    if (!getcwd(buffer, sizeof buffer)) return ".";
    return platform::ansiPath(buffer);
}
