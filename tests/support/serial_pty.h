#pragma once

// Pseudo-terminals standing in for serial ports, and a port folder that puts them at port
// numbers, for the tests of the serial layer.

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A pseudo-terminal pair: the program opens slavePath(), the test plays the far end on the
// master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    void send(const std::string& bytes);
    // Reads what the program sent until `count` bytes came or `timeout` passed.
    std::string receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // The far end goes away: the master is closed and the slave node disappears.
    void vanish();
    // Line settings as the program left them (the master reports the slave's termios).
    unsigned cflag() const;
    unsigned iflag() const;
    unsigned char cc(int index) const;
    unsigned baudRate() const; // through termios2, so every rate reads back as a number

private:
    int master_ = -1;
    int slaveKeep_ = -1; // keeps the pair alive while the program has the slave closed
    std::string slavePath_;
};

// A temporary port folder with COMn links, installed as the platform's folder, with /dev and
// /sys moved to empty folders so that the machine's own ports stay out of the list. Restores
// the defaults and rescans on destruction.
class PortFolder {
public:
    PortFolder();
    ~PortFolder();
    PortFolder(const PortFolder&) = delete;
    PortFolder& operator=(const PortFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& devDir() const { return dev_; }
    const std::string& sysDir() const { return sys_; }
    // COMn -> target; replaces an existing link.
    void link(int number, const std::string& target);
    void unlink(int number);
    // Rescans the port list of the serial unit.
    void rescan();

private:
    std::string root_, path_, dev_, sys_;
};

} // namespace testsupport
