// Tests against a real X server: the test program starts a private Xvfb, which picks a free
// display itself, and runs Qt on it; xdotool sends input as a user's mouse and keyboard would.
// Without Xvfb or xdotool the tests skip, saying why; where VKM_REQUIRE_XSERVER is 1 (the test
// command, which installs both) they fail instead, as nothing they check would be checked.
#pragma once

#include "tests/support/editor_fixture.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <string>
#include <vector>

class QWidget;

namespace xserver {

// Empty when the X server runs and xdotool is there; otherwise why the tests cannot run.
const std::string& unavailableReason();
// True where the tests must not skip for want of the X server (VKM_REQUIRE_XSERVER=1).
bool required();

// Runs xdotool with these arguments (bounded in time); true when it ran and succeeded.
bool xdotool(const std::vector<std::string>& arguments);
// Moves the pointer to a point of the screen and waits until it is there, then runs `then`
// (more xdotool words) in the same call. xdotool's waiting move never returns when the pointer
// is there already, so such a move is left out.
bool pointerTo(QPoint global, const std::vector<std::string>& then = {});
// A click with the left button at a point of the screen.
bool clickAt(QPoint global);
// The screen position of a point inside a widget.
QPoint onScreen(const QWidget* widget, QPoint local);
// Waits until the window of `widget` is on the screen and can take input.
bool waitUntilExposed(QWidget* widget, int timeoutMs = 5000);
// Waits until the window of `widget` is on the screen and is the active window, the one a user
// sees with the keyboard: what is pressed now reaches it.
bool waitUntilActive(QWidget* widget, int timeoutMs = 5000);

// At the start of a test (or its SetUp): without the X server the test skips with the reason,
// or fails with it where the X server is required.
#define XSERVER_OR_SKIP()                                                                                    \
    do {                                                                                                     \
        if (const std::string& reason = ::xserver::unavailableReason(); !reason.empty()) {                   \
            if (::xserver::required()) GTEST_FAIL() << "could not run on an X server: " << reason;           \
            GTEST_SKIP() << reason;                                                                          \
        }                                                                                                    \
    } while (false)

// The program's windows in a fresh working folder, the main window shown on the X server.
class ProgramOnScreen : public testsupport::EditorTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace xserver
