/*
 * Runs external commands and builds a private network for device tests. spawn and runProgram start
 * a command found on PATH; runProgram waits with a deadline and returns its exit status.
 * PeerNamespace creates a veth pair, starts the device program under "unshare -n", and waits until
 * the child has its own network namespace. It then moves one end of the pair into that namespace
 * and gives the two ends 10.77.n.1 and 10.77.n.2. Setup failures are stored as text in error_
 * instead of being thrown. The destructor stops the child and deletes the host end of the pair.
 */
#include "tests/support/private_network.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ifaddrs.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to argv's strings and stay valid only while argv lives, which covers the
    // spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

// Returns an empty string if the link cannot be read, for example when the process has already
// exited.
std::string netNamespaceOf(const std::string& process) {
    char link[256] = {};
    ssize_t n = readlink(("/proc/" + process + "/ns/net").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string();
}

} // namespace

std::vector<std::string> networkInterfaces() {
    std::vector<std::string> names;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return {"(the interface list cannot be read)"};
    // getifaddrs gives one entry per address, so a name can repeat. Each name is kept once, in the
    // order it is first seen.
    for (ifaddrs* a = all; a; a = a->ifa_next)
        if (a->ifa_name && std::find(names.begin(), names.end(), a->ifa_name) == names.end())
            names.push_back(a->ifa_name);
    freeifaddrs(all);
    return names;
}

// Returns a space-separated list, or an empty string when only lo and the interfaces in `made`
// exist. If the list cannot be read, its error text appears here as a name.
std::string foreignInterfaces(const std::vector<std::string>& made) {
    std::string foreign;
    for (const std::string& name : networkInterfaces())
        if (name != "lo" && std::find(made.begin(), made.end(), name) == made.end())
            foreign += (foreign.empty() ? "" : " ") + name;
    return foreign;
}

int runProgram(const std::vector<std::string>& argv, int timeoutMs) {
    pid_t pid = spawn(argv);
    if (pid < 0) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // Polls every 5 ms. On timeout the child is killed and reaped, so no zombie is left.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal counts as -1, the same as a spawn failure or a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// n becomes the third octet of the addresses, so it must be 0..255. The device program is given
// the fixed argument list shown, with its address ending in .2.
PeerNamespace::PeerNamespace(int n, const std::string& deviceProgram, unsigned number) : n_(n) {
    std::string here = localName(), there = "vp" + std::to_string(n);
    std::string net = "10.77." + std::to_string(n) + ".";
    if (runProgram({"ip", "link", "add", here, "type", "veth", "peer", "name", there}) != 0) {
        fail("ip link add " + here);
        return;
    }
    child_ = spawn({"unshare", "-n", deviceProgram, "30000", std::to_string(number), net + "2"});
    if (child_ < 0) {
        fail("unshare -n " + deviceProgram);
        return;
    }
    // The link may move only once the child has its own namespace.
    std::string own = netNamespaceOf("self");
    bool apart = false;
    for (int i = 0; i < 400 && !apart; ++i) {
        std::string theirs = netNamespaceOf(std::to_string(child_));
        apart = !theirs.empty() && theirs != own;
        if (!apart) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!apart) {
        fail("the device's namespace");
        return;
    }
    std::string pid = std::to_string(child_);
    // The host end is addressed and brought up in the test's namespace. The moved end and lo are
    // configured from inside the child's namespace through nsenter.
    std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "set", there, "netns", pid},
        {"ip", "addr", "add", net + "1/24", "brd", "+", "dev", here},
        {"ip", "link", "set", here, "up"},
        {"nsenter", "-t", pid, "-n", "ip", "link", "set", "lo", "up"},
        {"nsenter", "-t", pid, "-n", "ip", "addr", "add", net + "2/24", "brd", "+", "dev", there},
        {"nsenter", "-t", pid, "-n", "ip", "link", "set", there, "up"},
    };
    for (const auto& step : steps)
        if (runProgram(step) != 0) {
            // The error names the complete command that failed.
            std::string line;
            for (const std::string& s : step) line += s + " ";
            {
                fail(line);
                return;
            }
        }
}

// The constructor returns right after this call, so the steps after the failure are not run.
void PeerNamespace::fail(const std::string& what) {
    error_ = "could not set up: " + what;
}

PeerNamespace::~PeerNamespace() {
    if (child_ > 0) {
        // The child gets 3 s to exit after SIGTERM before it is killed and reaped.
        kill(child_, SIGTERM);
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (waitpid(child_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (waitpid(child_, &status, WNOHANG) == 0) {
            kill(child_, SIGKILL);
            waitpid(child_, &status, 0);
        }
    }
    // Deleting one end of a veth pair removes both. This also runs when the link was never
    // created; the exit status is ignored.
    runProgram({"ip", "link", "del", localName()});
}

} // namespace testsupport
