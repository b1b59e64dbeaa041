/*
 * Implements the pseudo-terminal pair and the chatter thread. The constructor opens a pair, keeps
 * the slave open and makes the master non-blocking. send and receive loop on the master and wait
 * with poll. The line-setting getters read termios through the master, and the baud rate comes
 * from ptyBaudRate. PtyChatter's thread writes digits to the master until it is stopped or 20 s
 * pass.
 */
#include "tests/support/serial_pty.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

unsigned ptyBaudRate(int fd);

namespace {

termios getTermios(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr failed");
    return t;
}

} // namespace

PtyPair::PtyPair() {
    char name[PATH_MAX];
    int slave = -1;
    // openpty writes the slave's device name into `name`.
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath_ = name;
    slaveKeep_ = slave;
    int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveKeep_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    vanish();
}

void PtyPair::vanish() {
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    // Both are set to -1, so the destructor after an explicit vanish() closes nothing twice.
    slaveKeep_ = master_ = -1;
}

void PtyPair::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("pty write failed");
        else {
            // Reached on EAGAIN, EINTR or a zero-byte write: the loop waits up to 100 ms for room
            // and tries again.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

std::string PtyPair::receive(std::size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // The time left is recomputed every round, so several short reads never stretch the total
        // past `timeout`.
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        // No more is read than is still missing, so the result never exceeds `count`.
        ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
        // A zero read or a hard error ends reading early. The bytes so far are returned, possibly
        // fewer than `count`.
        if (n > 0)
            out.append(buffer, std::size_t(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return out;
}

unsigned PtyPair::cflag() const {
    return getTermios(master_).c_cflag;
}
unsigned PtyPair::iflag() const {
    return getTermios(master_).c_iflag;
}
unsigned char PtyPair::cc(int index) const {
    return getTermios(master_).c_cc[index];
}
unsigned PtyPair::baudRate() const {
    return ptyBaudRate(master_);
}

PtyChatter::PtyChatter(PtyPair& pty) {
    thread_ = std::thread([this, fd = pty.master()] {
        using namespace std::chrono_literals;
        auto end = std::chrono::steady_clock::now() + 20s;
        while (!stop_ && std::chrono::steady_clock::now() < end)
            if (::write(fd, "0123456789", 10) <= 0) std::this_thread::sleep_for(200us);
    });
}

PtyChatter::~PtyChatter() {
    stop_ = true;
    // The thread is always started in the constructor, so it is joined without a check.
    thread_.join();
}

} // namespace testsupport
