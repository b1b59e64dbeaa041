#pragma once

// A fixture with the program's windows created in a fresh, empty working folder (so that no
// "default.vkm" or "language.txt" from elsewhere is read), the main unit's globals back at their
// start values, and small helpers that act on the text screen as the user does.

#include "tests/support/working_folder.h"

#include "app/program.h"
#include "core/device_image.h"
#include "core/main.h"
#include "dialogs/felder.h"
#include "platform/testing.h"
#include <optional>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace testsupport {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The longest length the device image allows for data field i (0..15) in data set d.
    static void setMaxLength(int i, int maxLength, int d = 0);

    // A data field of the store as a loaded configuration has it; `at` >= 0 lays its block there.
    static void storeField(int d, int i, int varType, int length, bool enabled, int at = -1,
                           const String& description = "");
    // Shows data set 0 of the store as opening a configuration does: the working view, the
    // field controls by variable type, then loadDataSetView.
    static void showStoredDataSet0();

    // The screen's group box on the window (the layout keeps it off): only then do keys reach
    // the cells.
    static void showTheScreen();
    // The user's hand on the screen and the keyboard.
    static void press(int cell, int x = 5, int y = 5, TMouseButton button = mbLeft);
    static void move(int cell, int x, int y);
    static void release(int cell, int x = 5, int y = 5, TMouseButton button = mbLeft);
    static void drag(int cell, int x, int y); // press, move, release on one cell
    static void type(char c);
    static void typeText(const String& text);
    static void key(unsigned short vk);

    static std::vector<int> cellsWithTag(int tag);
    static std::vector<int> cellsWithColor(TColor color);
    static std::vector<int> range(int first, int last); // first..last

private:
    std::optional<WorkingFolder> workingFolder_;
};

} // namespace testsupport
