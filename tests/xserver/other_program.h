// A window of another program on the test's X server: a connection of its own, which the toolkit
// knows nothing of. It takes the keyboard when asked and counts the keys that reach it, as a
// terminal the technician switched to would.
#pragma once

#include <cstdint>
#include <memory>

namespace xserver {

class OtherProgram {
public:
    // Its window is mapped at (left, top) of the screen, above every window there.
    OtherProgram(int left, int top, int width, int height);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool connected() const;
    // The user switches to it: under a window manager as a task bar asks for it, without one as
    // the program itself does (raised, and the X server's keyboard focus to it); true once it
    // has the keyboard.
    bool takeKeyboard();
    // The X server's keyboard focus is on its window now.
    bool hasKeyboard();
    // The key presses its window received so far.
    int keysReceived();
    // Its window lies above the window `other` (an X window id) in the stacking order.
    bool isAbove(std::uint32_t other);
    // The window `other` (an X window id) sets the urgency hint, as a task bar reads it.
    bool asksForAttention(std::uint32_t other);
    // The window `other` declares to belong to (WM_TRANSIENT_FOR); 0 for none.
    std::uint32_t transientFor(std::uint32_t other);

private:
    void drainEvents();
    std::uint32_t atom(const char* name);
    bool windowManagerRuns();
    struct Connection;
    std::unique_ptr<Connection> x_;
    int keys_ = 0;
};

} // namespace xserver
