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

// The window, about to show, is not given the keyboard when it appears: the toolkit would give
// it to a modal window as soon as the X server reports it mapped, whoever has the keyboard then.
// It gets it once the user comes back to the program: a click into it, or the keyboard given to
// any window of ours (a click into the main window, a switch by the window manager). Nothing
// where the program does not run on an X server.
void withholdActivation(QWidget* window);

// Sets or clears the urgency hint of a window, which window managers and task bars show as a
// window asking for attention. Nothing where the program does not run on an X server.
void setUrgent(QWidget* window, bool urgent);

} // namespace platform::x11
