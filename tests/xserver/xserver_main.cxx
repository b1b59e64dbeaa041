// The test program of the X server tests: starts a private Xvfb before Qt, ends it after.
#include "tests/xserver/xserver.h"

#include "platform/application.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
        std::string display = startXvfb();
        if (display.empty()) {
            reason = "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", (":" + display).c_str(), 1);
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
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

private:
    // Starts Xvfb on a display it chooses itself; returns the display number, empty on failure.
    std::string startXvfb() {
        int fds[2];
        if (pipe(fds) != 0) return {};
        xvfb_ = fork();
        if (xvfb_ < 0) return {};
        if (xvfb_ == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a killed test
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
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

    pid_t xvfb_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServer);
    return RUN_ALL_TESTS();
}
