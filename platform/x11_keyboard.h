// What the X server knows of the keyboard, asked at the moment it matters: the toolkit learns of
// a switch to another program only some 100 ms after the server. Used only inside platform/.
#pragma once

#include <optional>

class QWidget;

namespace platform::x11 {

// Whether the X server's keyboard focus is on a window of another program. Nobody's focus (none,
// the root window, the pointer's window, the window manager's own) is not. Empty where the
// program does not run on an X server.
std::optional<bool> keyboardInAnotherProgram();

// Sets or clears the urgency hint of a window, which window managers and task bars show as a
// window asking for attention. Nothing where the program does not run on an X server.
void setUrgent(QWidget* window, bool urgent);

} // namespace platform::x11
