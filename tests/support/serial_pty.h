#pragma once

// Pseudo-terminals standing in for serial ports, for the tests of the serial layer.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// Writes to the far end of `pty` until destroyed (at most 20 s in any case), keeping the
// program's side busy receiving.
class PtyChatter {
public:
    explicit PtyChatter(PtyPair& pty);
    ~PtyChatter();
    PtyChatter(const PtyChatter&) = delete;
    PtyChatter& operator=(const PtyChatter&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace testsupport
