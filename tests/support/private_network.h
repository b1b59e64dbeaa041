#pragma once

// Tests that broadcast run in a network namespace of their own (tests/netscan/private_network.sh
// makes it: only lo, up, with the default route on it). These helpers check that they do, and
// build further namespaces behind veth pairs, each with a simulated device of its own.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The interfaces of this process's network namespace, as the kernel lists them.
std::vector<std::string> networkInterfaces();
// The interfaces other than `made`, joined by blanks; empty when there are none.
std::string foreignInterfaces(const std::vector<std::string>& made);

// Runs a program (found on PATH) and waits at most `timeoutMs` for it; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv, int timeoutMs = 5000);

// A veth pair "vsN" here / "vpN" in a namespace of its own, with 10.77.N.1/24 here and
// 10.77.N.2/24 there, and one simulated device (tests/support/scan_device_main.cxx) answering in
// that namespace as device `number`.
class PeerNamespace {
public:
    PeerNamespace(int n, const std::string& deviceProgram, unsigned number);
    ~PeerNamespace();
    PeerNamespace(const PeerNamespace&) = delete;
    PeerNamespace& operator=(const PeerNamespace&) = delete;

    const std::string& error() const { return error_; } // empty when everything is up
    std::string localName() const { return "vs" + std::to_string(n_); }
    std::string peerAddress() const { return "10.77." + std::to_string(n_) + ".2"; }

private:
    void fail(const std::string& what);
    int n_;
    pid_t child_ = -1;
    std::string error_;
};

} // namespace testsupport
