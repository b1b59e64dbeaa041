/*
 * Implements the helpers the header declares. The reason the tests cannot run lives in one static
 * string, which the test program's environment later sets or clears. Every input goes through
 * `xdotool`, which runs as a child process with a time bound. `ProgramOnScreen` skips before the
 * editor fixture is set up, and its teardown follows that same check.
 */
#include "tests/xserver/xserver.h"

#include "platform/testing.h"

#include <QCursor>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace xserver {

// A function-local static, so the text exists before any test runs and reads as unavailable until
// it is cleared.
std::string& reasonStorage() {
    static std::string reason = "the X server was not started";
    return reason;
}

const std::string& unavailableReason() {
    return reasonStorage();
}

bool required() {
    const char* value = std::getenv("VKM_REQUIRE_XSERVER");
    return value && std::string(value) == "1";
}

bool xdotool(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    QProcess process;
    process.start("xdotool", list);
    // On a timeout the child is killed and briefly reaped, and the call counts as failed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool pointerTo(QPoint global, const std::vector<std::string>& then) {
    std::vector<std::string> arguments;
    // With the pointer already there and `then` empty, no process runs and the call returns true.
    if (QCursor::pos() != global)
        arguments = {"mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y())};
    arguments.insert(arguments.end(), then.begin(), then.end());
    return arguments.empty() || xdotool(arguments);
}

bool clickAt(QPoint global) {
    return pointerTo(global, {"click", "1"});
}

QPoint onScreen(const QWidget* widget, QPoint local) {
    return widget->mapToGlobal(local);
}

bool waitUntilExposed(QWidget* widget, int timeoutMs) {
    return platform::testing::pumpUntil(
        [widget] {
            QWindow* w = widget->window()->windowHandle();
            return w && w->isExposed();
        },
        timeoutMs);
}

bool waitUntilActive(QWidget* widget, int timeoutMs) {
    return waitUntilExposed(widget, timeoutMs) &&
           platform::testing::pumpUntil([widget] { return widget->window()->isActiveWindow(); }, timeoutMs);
}

void ProgramOnScreen::SetUp() {
    XSERVER_OR_SKIP();
    EditorTest::SetUp();
    Form1->Show();
    ASSERT_TRUE(waitUntilExposed(Form1->widget()));
}

void ProgramOnScreen::TearDown() {
    // A skipped SetUp never ran `EditorTest::SetUp`, so its teardown is left out as well.
    if (!unavailableReason().empty()) return;
    EditorTest::TearDown();
}

} // namespace xserver
