// Typing on the text screen with a real keyboard: the screen's key-down handler takes every
// key, and the characters still reach its key-press handler.
#include "tests/xserver/xserver.h"

#include "platform/testing.h"

#include <QApplication>

namespace {

struct RealKeyboard : xserver::ProgramOnScreen {};

TEST_F(RealKeyboard, TypedCharactersAndEditingKeysReachTheScreen) {
    showTheScreen();
    press(0); // the cursor into the first cell, as a click on it does
    ASSERT_TRUE(platform::testing::pumpUntil(
        [] { return QApplication::focusWidget() == Form1->Edit1->widget(); }, 5000));

    ASSERT_TRUE(xserver::xdotool({"type", "--delay", "20", "Ab 1"}));
    // Backspace clears the cell before the cursor, Delete types nothing, Left moves back.
    ASSERT_TRUE(xserver::xdotool({"key", "--delay", "20", "BackSpace", "Delete", "Left"}));
    ASSERT_TRUE(xserver::xdotool({"type", "Z"}));

    const String expected[] = {"A", "b", "Z", "", ""};
    auto screenShows = [&] {
        for (int k = 0; k < 5; ++k)
            if (Form1->cells[k]->Caption.get() != expected[k]) return false;
        return cursorCell == 3;
    };
    EXPECT_TRUE(platform::testing::pumpUntil(screenShows, 5000));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Form1->cells[k]->Caption.get(), expected[k]) << k;
    EXPECT_EQ(cursorCell, 3);
}

} // namespace
