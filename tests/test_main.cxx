// Every test program runs with Qt offscreen and with message boxes and file dialogs recorded
// instead of shown.
#include "platform/application.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();
    return RUN_ALL_TESTS();
}
