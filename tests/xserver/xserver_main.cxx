// The test program of the X server tests: starts a private Xvfb before Qt, ends it after.
#include "tests/xserver/xserver.h"

#include "platform/application.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xserver {
std::string& reasonStorage();
}

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

class XServer : public ::testing::Environment {
public:
    void SetUp() override {
        std::string& reason = xserver::reasonStorage();
        if (!onPath("Xvfb")) {
            reason = "Xvfb is not installed";
            return;
        }
        if (!onPath("xdotool")) {
            reason = "xdotool is not installed";
            return;
        }
        std::string display;
        for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) display = startXvfb(attempt);
        if (display.empty()) {
            reason = "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", (":" + display).c_str(), 1);
        if (const std::string wm = windowManager(); !wm.empty()) {
            if (!onPath(wm)) {
                reason = wm + " is not installed";
                return;
            }
            if (!startWindowManager(wm)) {
                reason = wm + " did not start";
                return;
            }
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No session bus belongs to this display: the toolkit must neither use the user's nor
        // have one started for the display.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        createApplicationObjects();
        Application->Initialize();
        platform::testing::DialogRecorder::instance().install();
        reason.clear();
    }

    void TearDown() override {
        // Qt leaves the X server before the server goes.
        delete Application;
        if (windowManager_ > 0) {
            kill(windowManager_, SIGTERM);
            waitpid(windowManager_, nullptr, 0);
        }
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

private:
    // Starts Xvfb on a display it chooses itself; returns the display number, empty on failure.
    std::string startXvfb(int attempt) {
        // In a network namespace of its own every Xvfb that picks its display itself picks :0 (the
        // lock files of the others do not keep it off), and servers started side by side then
        // share that display's compiled keymap file. There each takes a number of its own.
        std::string wanted;
        if (const char* isolated = std::getenv("VKM_PRIVATE_NETWORK"); isolated && std::string(isolated) == "1")
            wanted = ":" + std::to_string(100 + (int(getpid()) + attempt * 7919) % 30000);
        int fds[2];
        if (pipe(fds) != 0) return {};
        xvfb_ = fork();
        if (xvfb_ < 0) return {};
        if (xvfb_ == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a killed test
            std::string fd = std::to_string(fds[1]);
            if (wanted.empty())
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
                       "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", wanted.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                       "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The server writes its display number and a newline once it takes clients.
        while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
            char buffer[16];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, std::size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
            xvfb_ = -1;
            return {};
        }
        return number.substr(0, number.find('\n'));
    }

    // The window manager the tests run under: VKM_WINDOW_MANAGER (openbox, icewm, ...); none
    // when it is unset, empty or "none".
    static std::string windowManager() {
        const char* value = std::getenv("VKM_WINDOW_MANAGER");
        const std::string wm = value ? value : "";
        return wm == "none" ? std::string() : wm;
    }

    // Starts the window manager on the display and waits until it manages a window mapped now
    // (it sets the window's WM_STATE), as it will manage the program's.
    bool startWindowManager(const std::string& wm) {
        windowManager_ = fork();
        if (windowManager_ < 0) return false;
        if (windowManager_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Its messages (themes, fonts, sound) are no test's output.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp(wm.c_str(), wm.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool managing = false;
        if (!xcb_connection_has_error(c)) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const char name[] = "WM_STATE";
            xcb_intern_atom_reply_t* wmState =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
            const xcb_window_t probe = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            for (int attempt = 0; wmState && !managing && attempt < 300; ++attempt) {
                xcb_get_property_reply_t* state = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, probe, wmState->atom, wmState->atom, 0, 2), nullptr);
                managing = state && xcb_get_property_value_length(state) >= 4;
                free(state);
                if (!managing) usleep(50 * 1000);
            }
            free(wmState);
            xcb_destroy_window(c, probe);
        }
        xcb_disconnect(c);
        return managing && waitpid(windowManager_, nullptr, WNOHANG) == 0;
    }

    pid_t xvfb_ = -1;
    pid_t windowManager_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServer);
    return RUN_ALL_TESTS();
}
