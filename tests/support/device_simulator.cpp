/*
 * Emulates the device on the far end of a pseudo-terminal or a loopback TCP socket, on one
 * background thread that the start functions launch and the destructor stops. Each pass of that
 * thread runs queued commands from the test thread, drops an operation left idle, then polls the
 * link. Incoming bytes go through takeBytes and handleOne into frame, block and acknowledgement
 * handlers, whose answers all pass through respond, where matching faults reshape them. Session
 * state, line pacing times and the descriptors belong to that thread alone; settings, stored data
 * and the record are shared under mu_ and are read by the test thread through copies.
 */
#include "tests/support/device_simulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace testsupport {

namespace {

using namespace std::chrono_literals;

// Pairs an operation with the token that follows ESC in its command frame.
struct TokenEntry {
    Operation op;
    const char* token;
};

// Looked up in both directions, by operationOf for incoming frames and by token for building
// frames, so each operation must appear here once for the two to agree.
constexpr TokenEntry kTokens[] = {
    {Operation::ProgramProm, "SEI8446OBXJojf"}, {Operation::ProgramEeprom, "VKM2000EEPRxxx"},
    {Operation::ReadEeprom, "DDFEGULVBFaiav"},  {Operation::ReadProm, "PROMREADvkmxxx"},
    {Operation::SetFuses, "FUSESETVKMxxxx"},    {Operation::FlashFont, "RLXFLASHFONTxx"},
    {Operation::FlashVideo, "RLXFLASHVIDEOx"},  {Operation::FlashFirmware, "VKMFLASHFIRMxx"},
    {Operation::SetClock, "TIMERLXxxxxxxx"},    {Operation::FirmwareInfo, "VKMFIRMINFOxxx"},
};

// Starts every command frame and every acknowledgement pair.
constexpr std::uint8_t ESC = 0x1B;
// Bytes of token after the leading ESC.
constexpr std::size_t kTokenSize = 14;
// How long writeAll keeps retrying a link that would block before it gives up and notes the rest
// as not sent.
constexpr auto kWriteTimeout = 2s;
// Longest single sleep in sleepUntil, which bounds how long a stop request waits to be seen.
constexpr auto kSleepSlice = 20ms;
// Pause after a vanish's partial write on a pty, so the client can read those bytes before the
// master is closed.
constexpr auto kVanishLinger = 50ms;

// Compares the kTokenSize bytes after the first byte against each token; the caller must supply at
// least that many bytes.
Operation operationOf(const std::uint8_t* frame) {
    for (const auto& t : kTokens)
        if (std::memcmp(frame + 1, t.token, kTokenSize) == 0) return t.op;
    return Operation::Unknown;
}

// Used in Receive mode to tell a command frame from the start of a data block.
bool isKnownFrame(const std::uint8_t* bytes) {
    return bytes[0] == ESC && operationOf(bytes) != Operation::Unknown;
}

// Readable operation names for the text of OperationAborted events.
const char* nameOf(Operation op) {
    switch (op) {
    case Operation::ProgramProm:
        return "program image";
    case Operation::ProgramEeprom:
        return "program setup block";
    case Operation::ReadEeprom:
        return "read setup block";
    case Operation::ReadProm:
        return "read image";
    case Operation::SetFuses:
        return "set fuses";
    case Operation::FlashFont:
        return "character set";
    case Operation::FlashVideo:
        return "video settings";
    case Operation::FlashFirmware:
        return "firmware";
    case Operation::SetClock:
        return "clock";
    case Operation::FirmwareInfo:
        return "firmware information";
    case Operation::Unknown:
        break;
    }
    return "unknown";
}

// Deterministic filler: the same seed always gives the same bytes, so a test can compare against
// patternImage or patternSetup without keeping a copy.
Bytes pattern(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed;
    for (auto& b : out) {
        // Linear congruential step; the byte is taken from bits 16 to 23 of the state, as the low
        // bits of such a generator repeat with short periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

// Reads the current flags first, so O_NONBLOCK is added without clearing the others.
void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends strerror(errno), so a caller that closes a descriptor before calling this must restore
// errno first, as startTcp does.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("device simulator: " + what + ": " + std::strerror(errno));
}

} // namespace

// The step number range is inclusive at both ends; op and index narrow the match only when set.
bool Trigger::matches(const Step& s) const {
    if (s.number < first || s.number > last) return false;
    if (op && *op != s.op) return false;
    if (index && *index != s.index) return false;
    return true;
}

// Each entry of pieces is the length of one write; whatever the list does not cover goes out in a
// final write, with gap between writes.
Fault Fault::split(Trigger t, std::vector<std::size_t> pieces, std::chrono::milliseconds gap) {
    Fault f = of(FaultKind::Split, t);
    f.pieces = std::move(pieces);
    f.gap = gap;
    return f;
}

// A gap of zero puts the bytes in the reply's own write; a positive gap sends them that long after
// the reply.
Fault Fault::extra(Trigger t, Bytes bytes, std::chrono::milliseconds gap) {
    Fault f = of(FaultKind::Extra, t);
    f.bytes = std::move(bytes);
    f.gap = gap;
    return f;
}

// keepBytes is how much of the reply still goes out before the link closes; abortive only matters
// for TCP.
Fault Fault::vanish(Trigger t, std::size_t keepBytes, bool abortive) {
    Fault f = of(FaultKind::Vanish, t);
    f.keepBytes = keepBytes;
    f.abortive = abortive;
    return f;
}

// The delay counts from the moment the unit's last byte has arrived.
Fault Fault::delayed(Trigger t, std::chrono::milliseconds delay) {
    Fault f = of(FaultKind::Delay, t);
    f.delay = delay;
    return f;
}

// ---- set-up and tear-down ----------------------------------------------------------------------

std::unique_ptr<DeviceSimulator> DeviceSimulator::startPty() {
    // Constructed through new because the constructor is reached only through these start
    // functions.
    std::unique_ptr<DeviceSimulator> sim(new DeviceSimulator());
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) fail("openpty");
    // The slave is left closed and with its default line settings: the program has to open it and
    // make it raw, as it must with a real port. While nobody holds it, the master reports a hang-up,
    // which is how the simulator sees the program close its port.
    ::close(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // The simulator thread must never block on a read or write of the master.
    setNonBlocking(master);
    sim->pty_ = true;
    sim->masterFd_ = master;
    sim->slavePath_ = name;
    sim->start();
    return sim;
}

std::unique_ptr<DeviceSimulator> DeviceSimulator::startTcp(const std::string& address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // ntohl brings the address to host order, so the top eight bits are the first octet.
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127)
        throw std::invalid_argument("device simulator: not a loopback address: " + address);
    std::unique_ptr<DeviceSimulator> sim(new DeviceSimulator());
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // close can overwrite errno; it is kept so fail reports why bind failed.
        int e = errno;
        ::close(fd);
        errno = e;
        fail("bind " + address + ":" + std::to_string(port));
    }
    // A backlog of 8 only lets a few connects wait; pollTcp takes one per pass.
    if (::listen(fd, 8) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        fail("listen");
    }
    sim->listenFd_ = fd;
    sim->address_ = address;
    sim->port_ = port;
    sim->start();
    return sim;
}

// Gives each test process its own loopback address, so parallel test processes do not collide on
// one port.
std::string DeviceSimulator::loopbackAddressForProcess(int slot) {
    // pids stay below 2^22, so the pid fits in the last 22 bits; the second octet never becomes 0,
    // which keeps clear of 127.0.0.1 and of whatever else runs on the usual loopback address.
    unsigned pid = static_cast<unsigned>(::getpid());
    unsigned a = 1 + static_cast<unsigned>(slot % 3) * 64 + ((pid >> 16) & 0x3f);
    return "127." + std::to_string(a) + "." + std::to_string((pid >> 8) & 0xff) + "." +
           std::to_string(pid & 0xff);
}

// An operation without a token gets question marks, which operationOf maps back to Unknown.
std::string DeviceSimulator::token(Operation op) {
    for (const auto& t : kTokens)
        if (t.op == op) return t.token;
    return std::string(kTokenSize, '?');
}

// A full-size buffer of ESC with the token copied after the first byte.
Bytes DeviceSimulator::frame(Operation op) {
    std::string t = token(op);
    Bytes f(kFrameSize, ESC);
    std::copy_n(t.begin(), kTokenSize, f.begin() + 1);
    return f;
}

Bytes DeviceSimulator::patternImage() {
    return pattern(kImageSize, 0x5eed1u);
}
Bytes DeviceSimulator::patternSetup() {
    return pattern(kSetupSize, 0x5eed2u);
}

// The default firmware text is zero-padded to kFirmwareInfoSize; setFirmwareInfo, called after
// start, replaces it. The eventfd exists before the thread so the thread can poll it from its
// first pass.
void DeviceSimulator::start() {
    static const char kInfo[] = "SIM FW 1.00";
    firmwareInfo_.assign(kFirmwareInfoSize, 0);
    std::memcpy(firmwareInfo_.data(), kInfo, sizeof kInfo - 1);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) fail("eventfd");
    lastActivity_ = SimClock::now();
    // Started last, so every field the thread reads is already set.
    thread_ = std::thread([this] { run(); });
}

// stop_ comes first so that every loop and sleep on the thread sees it once the wake-up ends its
// poll.
DeviceSimulator::~DeviceSimulator() {
    stop_ = true;
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
    }
    // Joined before the descriptors are closed, so the thread never touches a closed or reused
    // descriptor.
    if (thread_.joinable()) thread_.join();
    for (int fd : {masterFd_, connFd_, listenFd_, wakeFd_})
        if (fd >= 0) ::close(fd);
    // Removes the link made by linkAs.
    if (!symlink_.empty()) ::unlink(symlink_.c_str());
}

// Any existing file at linkPath is removed first, so a stale link from an earlier run does not
// make symlink fail.
void DeviceSimulator::linkAs(const std::string& linkPath) {
    ::unlink(linkPath.c_str());
    if (::symlink(slavePath_.c_str(), linkPath.c_str()) != 0) fail("symlink " + linkPath);
    symlink_ = linkPath;
}

// ---- settings and record -----------------------------------------------------------------------

void DeviceSimulator::setDeviceImage(std::span<const std::uint8_t> image) {
    // Sizes are checked before the lock is taken; a wrong size leaves the stored data untouched.
    if (image.size() != kImageSize) throw std::invalid_argument("device image must be 16384 bytes");
    std::lock_guard lock(mu_);
    image_.assign(image.begin(), image.end());
}

void DeviceSimulator::setSetupBlock(std::span<const std::uint8_t> setup) {
    if (setup.size() != kSetupSize) throw std::invalid_argument("setup block must be 128 bytes");
    std::lock_guard lock(mu_);
    setup_.assign(setup.begin(), setup.end());
}

void DeviceSimulator::setFirmwareInfo(std::span<const std::uint8_t> text) {
    if (text.size() > kFirmwareInfoSize) throw std::invalid_argument("firmware text is at most 16 bytes");
    std::lock_guard lock(mu_);
    firmwareInfo_.assign(kFirmwareInfoSize, 0);
    std::copy(text.begin(), text.end(), firmwareInfo_.begin());
}

Bytes DeviceSimulator::deviceImage() const {
    std::lock_guard lock(mu_);
    return image_;
}
Bytes DeviceSimulator::setupBlock() const {
    std::lock_guard lock(mu_);
    return setup_;
}
Bytes DeviceSimulator::fontImage() const {
    std::lock_guard lock(mu_);
    return font_;
}
Bytes DeviceSimulator::firmware() const {
    std::lock_guard lock(mu_);
    return firmware_;
}
Bytes DeviceSimulator::clockBlock() const {
    std::lock_guard lock(mu_);
    return clock_;
}
Bytes DeviceSimulator::videoBlock() const {
    std::lock_guard lock(mu_);
    return video_;
}

void DeviceSimulator::addFault(const Fault& f) {
    std::lock_guard lock(mu_);
    faults_.push_back(f);
}

void DeviceSimulator::clearFaults() {
    std::lock_guard lock(mu_);
    faults_.clear();
}

// Negative rates become 0, which byteTime reads as an unpaced line.
void DeviceSimulator::setBaud(int baud) {
    std::lock_guard lock(mu_);
    baud_ = std::max(0, baud);
}

// Zero or less turns the idle reset off in checkIdle.
void DeviceSimulator::setIdleReset(std::chrono::milliseconds ms) {
    std::lock_guard lock(mu_);
    idleReset_ = ms;
}

// chunk 0 sends everything in one write. The eventfd write ends the thread's poll, so the command
// runs without waiting out the poll timeout.
void DeviceSimulator::send(Bytes bytes, std::size_t chunk, std::chrono::milliseconds gap) {
    {
        std::lock_guard lock(mu_);
        // Queued under the lock; only the simulator thread writes to the link.
        commands_.push_back({Command::Send, std::move(bytes), chunk, gap, false});
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
}

void DeviceSimulator::dropLink(bool abortive) {
    {
        std::lock_guard lock(mu_);
        commands_.push_back({Command::Drop, {}, 0, {}, abortive});
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
}

std::vector<Chunk> DeviceSimulator::received() const {
    std::lock_guard lock(mu_);
    return rx_;
}

Bytes DeviceSimulator::receivedBytes() const {
    std::lock_guard lock(mu_);
    Bytes all;
    for (const auto& c : rx_) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

std::vector<Chunk> DeviceSimulator::sent() const {
    std::lock_guard lock(mu_);
    return tx_;
}

Bytes DeviceSimulator::sentBytes() const {
    std::lock_guard lock(mu_);
    Bytes all;
    for (const auto& c : tx_) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

std::vector<Step> DeviceSimulator::steps() const {
    std::lock_guard lock(mu_);
    return steps_;
}

std::vector<Event> DeviceSimulator::events() const {
    std::lock_guard lock(mu_);
    return events_;
}

std::size_t DeviceSimulator::stepCount() const {
    std::lock_guard lock(mu_);
    return steps_.size();
}

bool DeviceSimulator::hasEvent(EventKind kind) const {
    std::lock_guard lock(mu_);
    return std::any_of(events_.begin(), events_.end(), [kind](const Event& e) { return e.kind == kind; });
}

// Set and cleared only by the simulator thread when it sees the link open or close.
bool DeviceSimulator::linkOpen() const {
    return linkUp_;
}

// Restarts step numbering at 1 but leaves the session, the stored data and the faults as they are.
void DeviceSimulator::clearRecord() {
    std::lock_guard lock(mu_);
    rx_.clear();
    tx_.clear();
    steps_.clear();
    events_.clear();
    nextStep_ = 1;
}

// The predicate is checked before the deadline, so it is always tried at least once, even with a
// zero timeout, and a condition met right at the deadline still counts.
bool DeviceSimulator::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
    auto deadline = SimClock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (SimClock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

bool DeviceSimulator::waitForSteps(std::size_t count, std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return stepCount() >= count; }, timeout);
}

// Timestamped under the lock, so events stay in the order they were noted.
void DeviceSimulator::note(EventKind kind, Bytes bytes, std::string text) {
    std::lock_guard lock(mu_);
    events_.push_back({kind, SimClock::now(), std::move(bytes), std::move(text)});
}

// Ten bit times per byte, as with a start bit, eight data bits and a stop bit. At 9600 baud this
// is 10^10 / 9600 = 1041666 ns, about 1.04 ms; a rate of 0 means no pacing.
SimClock::duration DeviceSimulator::byteTime() const {
    std::lock_guard lock(mu_);
    if (baud_ <= 0) return SimClock::duration::zero();
    return std::chrono::duration_cast<SimClock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baud_));
}

// ---- the simulator's thread --------------------------------------------------------------------

void DeviceSimulator::run() {
    // The default 50 us of timer slack would be a third of a byte time at 57600 baud.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // Commands and the idle check run between polls of at most 20 ms, so neither waits longer than
    // that unless the thread is busy answering.
    while (!stop_) {
        serviceCommands();
        checkIdle();
        if (pty_)
            pollPty(20);
        else
            pollTcp(20);
    }
}

// Commands are taken out one at a time under the lock and carried out without it, since writeAll
// and note take mu_ themselves.
void DeviceSimulator::serviceCommands() {
    for (;;) {
        Command c;
        {
            std::lock_guard lock(mu_);
            if (commands_.empty()) return;
            c = std::move(commands_.front());
            commands_.pop_front();
        }
        if (c.kind == Command::Drop) {
            closeLink(c.abortive, "dropped on demand");
            continue;
        }
        // With 40 bytes and chunk 16 the writes are 16, 16 and 8 bytes, with the gap before the
        // second and the third.
        std::size_t chunk = c.chunk == 0 ? c.bytes.size() : c.chunk;
        for (std::size_t off = 0; off < c.bytes.size() && !stop_; off += chunk) {
            // A stop request ends the command in the middle.
            if (off > 0 && !sleepUntil(SimClock::now() + c.gap)) return;
            Bytes piece(c.bytes.begin() + off, c.bytes.begin() + std::min(c.bytes.size(), off + chunk));
            SimClock::time_point first;
            if (writeReply(piece, &first)) note(EventKind::RawSent, piece);
        }
    }
}

// Ends an operation that has gone quiet, so later bytes are not taken as its data.
void DeviceSimulator::checkIdle() {
    std::chrono::milliseconds idle;
    {
        std::lock_guard lock(mu_);
        idle = idleReset_;
    }
    if (idle.count() <= 0) return;
    // Nothing to drop while idle in Command mode with no partial frame waiting.
    if (session_.mode == Mode::Command && session_.pending.empty()) return;
    // lastActivity_ moves on each read and each completed write, so the device's own answers also
    // count as activity.
    if (SimClock::now() - lastActivity_ > idle) resetSession("no byte for the idle time");
}

// timeoutMs only applies while a program holds the slave; without one the poll lasts 2 ms.
void DeviceSimulator::pollPty(int timeoutMs) {
    // After closeLink the master is gone for good, so only the eventfd is waited on to keep this
    // loop from spinning.
    if (linkGone_) {
        pollfd w{wakeFd_, POLLIN, 0};
        if (::poll(&w, 1, timeoutMs) > 0) {
            std::uint64_t v;
            [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
        }
        return;
    }
    // With no program on the slave the master reports a hang-up at once on every poll, so it is
    // looked at every 2 ms instead of being waited on.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {masterFd_, POLLIN, 0}};
    // While the slave is closed only the eventfd is polled, for 2 ms, since the master would
    // report its hang-up at once.
    int n = ::poll(fds, slaveOpen_ ? 2 : 1, slaveOpen_ ? timeoutMs : 2);
    if (n > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t v;
        [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
    }
    // A fresh zero-timeout poll gives the master's state now, apart from the wait above.
    pollfd m{masterFd_, POLLIN, 0};
    if (::poll(&m, 1, 0) < 0) return;
    // No hang-up, or data waiting, means a program has the slave open.
    if (!(m.revents & POLLHUP) || (m.revents & POLLIN)) {
        if (!slaveOpen_) {
            slaveOpen_ = true;
            linkUp_ = true;
            // The line starts idle in both directions, with no pacing carried over from the last
            // open.
            txLineFree_ = rxLineFree_ = {};
            note(EventKind::LinkOpened);
        }
    }
    if (m.revents & POLLIN) {
        // A failed read while the master is still open means the program closed the slave; a
        // vanish during the read has already closed the master and said so.
        if (!readLink(masterFd_)) {
            if (masterFd_ >= 0) linkClosedByPeer("the program closed the port");
            return;
        }
        // A vanish while the bytes were being handled closed the master.
        if (masterFd_ < 0) return;
        if (::poll(&m, 1, 0) < 0) return;
    }
    // A hang-up with nothing left to read means the slave was closed after the last read.
    if ((m.revents & POLLHUP) && !(m.revents & POLLIN) && slaveOpen_)
        linkClosedByPeer("the program closed the port");
}

// The connection is read before any new one is accepted, so bytes already sent on the old
// connection are handled first.
void DeviceSimulator::pollTcp(int timeoutMs) {
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {connFd_, POLLIN, 0}};
    // The connection is polled only while there is one.
    int n = ::poll(fds, connFd_ >= 0 ? 3 : 2, timeoutMs);
    if (n <= 0) return;
    if (fds[0].revents & POLLIN) {
        std::uint64_t v;
        [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
    }
    // Any revents, including POLLHUP or POLLERR alone, leads to a read, where the end of the
    // connection shows.
    if (connFd_ >= 0 && fds[2].revents) {
        // If handling the bytes closed the connection, connFd_ no longer matches and it must not
        // be closed again.
        if (!readLink(connFd_) && connFd_ == fds[2].fd) linkClosedByPeer("the program closed the connection");
    }
    if (fds[1].revents & POLLIN) {
        int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) return;
        // The old connection is closed before the new one becomes current, and its unfinished
        // operation is dropped.
        if (connFd_ >= 0) {
            // The device serves one connection; the newest one wins.
            ::close(connFd_);
            connFd_ = -1;
            note(EventKind::ConnectionReplaced);
            resetSession("connection replaced");
        }
        // Without TCP_NODELAY small replies could wait for more data before they are sent.
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connFd_ = c;
        linkUp_ = true;
        // Pacing starts afresh on each new connection.
        txLineFree_ = rxLineFree_ = {};
        lastActivity_ = SimClock::now();
        note(EventKind::LinkOpened);
    }
}

// Reads until the descriptor would block, handing each chunk to takeBytes as it arrives. Returns
// false when the peer has gone, true when the link is still there or was closed by the device
// itself.
bool DeviceSimulator::readLink(int fd) {
    std::uint8_t buf[4096];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0) {
            auto now = SimClock::now();
            {
                std::lock_guard lock(mu_);
                rx_.push_back({now, Bytes(buf, buf + r)});
            }
            // A read counts as activity for the idle reset.
            lastActivity_ = now;
            takeBytes(buf, static_cast<std::size_t>(r), now);
            // A vanish during takeBytes closed fd, and the caller must not treat that as the peer
            // closing.
            if (fd != (pty_ ? masterFd_ : connFd_)) return true; // the device went away meanwhile
            continue;
        }
        // 0 is end of file: the TCP peer has closed.
        if (r == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        return false; // EIO: the pty slave was closed; ECONNRESET
    }
}

// On a pty the master stays open, so a later open of the slave is seen as a new link.
void DeviceSimulator::linkClosedByPeer(const char* why) {
    if (pty_) {
        slaveOpen_ = false;
    } else if (connFd_ >= 0) {
        ::close(connFd_);
        connFd_ = -1;
    }
    linkUp_ = false;
    // The session's end is noted before the link's, so that whoever sees the link closed finds
    // the aborted operation in the record too.
    resetSession(why);
    note(EventKind::LinkClosed, {}, why);
}

// Returns at once if the link is already closed, so a second drop does nothing.
void DeviceSimulator::closeLink(bool abortive, const char* why) {
    // On a pty this is the master, on TCP the connection.
    if (pty_ ? masterFd_ < 0 : connFd_ < 0) return;
    // Noted first, so that whoever sees the link go finds it in the record.
    note(EventKind::LinkDropped, {}, why);
    if (pty_) {
        ::close(masterFd_);
        masterFd_ = -1;
        linkGone_ = true;
        slaveOpen_ = false;
    } else {
        // SO_LINGER with zero time makes close reset the connection instead of ending it in order.
        if (abortive) {
            linger l{1, 0};
            ::setsockopt(connFd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(connFd_);
        connFd_ = -1;
    }
    linkUp_ = false;
    resetSession(why);
}

// Only an operation actually in progress is noted as aborted; a partial frame is noted as stray
// bytes, then the whole session returns to its defaults.
void DeviceSimulator::resetSession(const char* why) {
    if (session_.mode != Mode::Command)
        note(EventKind::OperationAborted, {}, std::string(nameOf(session_.op)) + ": " + why);
    if (!session_.pending.empty()) note(EventKind::StrayBytes, session_.pending, why);
    session_ = Session{};
    // The incoming line's pacing restarts, so later bytes are not timed behind the dropped ones.
    rxLineFree_ = {};
}

// Unlike resetSession this keeps the pending bytes, so the loop in takeBytes takes the bytes that
// ended the operation again in Command mode.
void DeviceSimulator::abortOperation(const std::string& why) {
    note(EventKind::OperationAborted, {}, std::string(nameOf(session_.op)) + ": " + why);
    session_.mode = Mode::Command;
    session_.answered = false;
}

// ---- taking the program's bytes apart ----------------------------------------------------------

void DeviceSimulator::takeBytes(const std::uint8_t* data, std::size_t n, SimClock::time_point at) {
    // Each incoming byte gets the time it is complete on the line; handlers take the time of a
    // unit's last byte.
    auto bt = byteTime();
    auto& s = session_;
    // Unpaced, every byte of the read shares the read's time.
    if (bt == SimClock::duration::zero()) {
        s.pendingTimes.insert(s.pendingTimes.end(), n, at);
    } else {
        // On a paced line a byte is complete one byte time after the one before it, however
        // quickly the program handed it over.
        auto begin = std::max(at, rxLineFree_);
        // At 9600 baud, a 15-byte frame handed over at once at time t has its last byte complete
        // at t + 15 × 1.04 ms, about 15.6 ms later.
        for (std::size_t j = 0; j < n; ++j) s.pendingTimes.push_back(begin + bt * static_cast<int>(j + 1));
        // A read that comes in before the line is free queues behind the bytes still being timed.
        rxLineFree_ = begin + bt * static_cast<int>(n);
    }
    s.pending.insert(s.pending.end(), data, data + n);
    // Handles as many units as the pending bytes hold, stopping once a handler has closed the
    // link.
    while (!stop_ && handleOne()) {
        if (pty_ ? masterFd_ < 0 : connFd_ < 0) return;
    }
}

// pending and pendingTimes always have the same length; both are cut together.
void DeviceSimulator::consume(std::size_t n) {
    auto& s = session_;
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
    s.pendingTimes.erase(s.pendingTimes.begin(), s.pendingTimes.begin() + static_cast<std::ptrdiff_t>(n));
}

void DeviceSimulator::stray(std::size_t n) {
    note(EventKind::StrayBytes,
         Bytes(session_.pending.begin(), session_.pending.begin() + static_cast<std::ptrdiff_t>(n)));
    consume(n);
}

// Takes at most one unit off the front of the pending bytes. Returns true if anything was consumed
// or the mode changed, false when more bytes are needed.
bool DeviceSimulator::handleOne() {
    auto& p = session_.pending;
    if (p.empty()) return false;
    // k starts at 1, so at least one byte is always consumed even when the first byte is ESC.
    auto strayToNextEsc = [&] {
        std::size_t k = 1;
        while (k < p.size() && p[k] != ESC) ++k;
        stray(k);
    };
    switch (session_.mode) {
    case Mode::Command: {
        // Bytes before any ESC are set aside. For x, y, ESC, 0x06, ESC, S, E this takes x and y;
        // the ESC 0x06 pair goes next; ESC S E waits until a later ESC shows it was broken off.
        if (p[0] != ESC) {
            strayToNextEsc();
            return true;
        }
        // One ESC alone cannot yet be told apart.
        if (p.size() < 2) return false;
        if (p[1] == 0x06 || p[1] == 0x15) { // an acknowledgement nobody asked for
            stray(2);
            return true;
        }
        // An ESC inside the token means the frame before it was broken off.
        for (std::size_t k = 1; k < std::min(p.size(), kFrameSize); ++k) {
            if (p[k] == ESC) {
                stray(k);
                return true;
            }
        }
        // A frame with no ESC inside it so far waits for the rest of its bytes.
        if (p.size() < kFrameSize) return false;
        Bytes f(p.begin(), p.begin() + kFrameSize);
        // The frame counts as received when its last byte is complete.
        auto t = session_.pendingTimes[kFrameSize - 1];
        consume(kFrameSize);
        handleFrame(f, t);
        return true;
    }
    case Mode::Receive: {
        // A command frame where a block should begin: the program has given up on this operation.
        if (p.size() >= kFrameSize && isKnownFrame(p.data())) {
            // The frame stays pending and is handled as a command on the next call.
            abortOperation("a new command frame came in place of block " + std::to_string(session_.done));
            return true;
        }
        // Blocks are taken as raw data: any byte value, ESC included, is accepted.
        if (p.size() < kBlockSize) return false;
        Bytes b(p.begin(), p.begin() + kBlockSize);
        auto t = session_.pendingTimes[kBlockSize - 1];
        consume(kBlockSize);
        handleBlock(b, t);
        return true;
    }
    // While sending, the device waits for ESC 0x06 before each next block.
    case Mode::Send: {
        if (p[0] != ESC) {
            strayToNextEsc();
            return true;
        }
        if (p.size() < 2) return false;
        if (p[1] == 0x06) {
            Bytes a(p.begin(), p.begin() + 2);
            auto t = session_.pendingTimes[1];
            consume(2);
            handleAck(a, t);
            return true;
        }
        // ESC 0x15 from the program is set aside; the device keeps waiting for an acknowledgement.
        if (p[1] == 0x15) {
            stray(2);
            return true;
        }
        // The bytes are kept and handled again in Command mode on the next call.
        abortOperation("a command frame came in place of the acknowledgement of block " +
                       std::to_string(session_.done - 1));
        return true;
    }
    }
    return false;
}

// ---- the device's answers ----------------------------------------------------------------------

void DeviceSimulator::clearFirmware() {
    std::lock_guard lock(mu_);
    firmware_.clear();
}

// Read-back of the image comes from image_; every other operation sends from setup_.
Bytes DeviceSimulator::blockToSend(Operation op, int index) const {
    std::lock_guard lock(mu_);
    const Bytes& src = op == Operation::ReadProm ? image_ : setup_;
    auto at = src.begin() + static_cast<std::ptrdiff_t>(kBlockSize) * index;
    return Bytes(at, at + kBlockSize);
}

void DeviceSimulator::storeBlock(Operation op, int index, const Bytes& b) {
    std::lock_guard lock(mu_);
    auto put = [&](Bytes& dst) {
        std::size_t at = kBlockSize * static_cast<std::size_t>(index);
        // A block whose index lies beyond the buffer is dropped without error.
        if (at + kBlockSize <= dst.size())
            std::copy(b.begin(), b.end(), dst.begin() + static_cast<std::ptrdiff_t>(at));
    };
    switch (op) {
    case Operation::ProgramProm:
        put(image_);
        break;
    case Operation::ProgramEeprom:
        put(setup_);
        break;
    case Operation::FlashFont:
        put(font_);
        break;
    case Operation::FlashFirmware:
        // Firmware is collected in the order the blocks arrive, not at an offset; handleFrame
        // empties it first.
        firmware_.insert(firmware_.end(), b.begin(), b.end());
        break;
    case Operation::FlashVideo:
        video_ = b;
        break;
    case Operation::SetClock:
        clock_ = b;
        break;
    default:
        break;
    }
}

// Decides from the frame's operation whether the device acknowledges and waits for blocks, starts
// sending blocks, answers once or stays silent, then sends the answer through respond.
void DeviceSimulator::handleFrame(const Bytes& f, SimClock::time_point arrived) {
    Step step;
    step.op = operationOf(f.data());
    step.unit = Unit::Frame;
    step.received = f;
    step.arrived = arrived;
    auto& s = session_;
    Bytes reply;
    // Receive mode: done counts blocks taken in and answered marks a block acknowledged in advance
    // by a join.
    auto receive = [&](int blocks) {
        s.mode = Mode::Receive;
        s.op = step.op;
        s.expected = blocks;
        s.done = 0;
        s.answered = false;
        reply = ackFrame();
    };
    // Send mode: block 0 goes out with the frame's answer, so done counts blocks sent, starting at
    // 1.
    auto sendBlocks = [&](int blocks) {
        s.mode = Mode::Send;
        s.op = step.op;
        s.expected = blocks;
        reply = blockToSend(step.op, 0);
        s.done = 1;
    };
    switch (step.op) {
    case Operation::ProgramProm:
        receive(static_cast<int>(kImageSize / kBlockSize));
        break;
    case Operation::ProgramEeprom:
        receive(static_cast<int>(kSetupSize / kBlockSize));
        break;
    case Operation::FlashFont:
        receive(static_cast<int>(kFontSize / kBlockSize));
        break;
    case Operation::FlashFirmware:
        // The device cannot tell one page from two; it takes up to two and ends earlier when the
        // program closes the link or starts something else.
        clearFirmware();
        // 512 blocks of 64 bytes is 32768 bytes. A single 16384-byte page is 256 blocks; a command
        // frame after it ends the operation in handleOne.
        receive(512);
        break;
    case Operation::FlashVideo:
    case Operation::SetClock:
        receive(1);
        break;
    // Answered without leaving Command mode.
    case Operation::SetFuses:
        reply = ackFrame();
        break;
    case Operation::ReadEeprom:
        sendBlocks(static_cast<int>(kSetupSize / kBlockSize));
        break;
    case Operation::ReadProm:
        sendBlocks(static_cast<int>(kImageSize / kBlockSize));
        break;
    case Operation::FirmwareInfo: {
        std::lock_guard lock(mu_);
        reply = firmwareInfo_;
        break;
    }
    // No reply, but the frame is still recorded as a step.
    case Operation::Unknown:
        break;
    }
    // next gives the answer to the following unit, for a join fault: the acknowledgement of the
    // first block in advance, or the next block to send.
    respond(std::move(step), std::move(reply), [this]() -> std::optional<Bytes> {
        auto& s = session_;
        if (s.mode == Mode::Receive && s.done < s.expected && !s.answered) {
            s.answered = true;
            return ackFrame();
        }
        if (s.mode == Mode::Send && s.done < s.expected) return blockToSend(s.op, s.done++);
        return std::nullopt;
    });
}

// Takes one block of the running operation; respond stores it unless the step is rejected.
void DeviceSimulator::handleBlock(const Bytes& b, SimClock::time_point arrived) {
    auto& s = session_;
    Step step;
    step.op = s.op;
    step.unit = Unit::Block;
    // The block's index is the number of blocks already taken.
    step.index = s.done;
    step.received = b;
    step.arrived = arrived;
    // A block already acknowledged by a joined reply gets no reply of its own.
    Bytes reply = s.answered ? Bytes{} : ackFrame();
    s.answered = false;
    s.done++;
    // After the last block, for example the second of a 128-byte setup block, the device returns
    // to Command mode, so a join on it adds nothing.
    if (s.done >= s.expected) s.mode = Mode::Command;
    // Only a following block in the same operation can have its acknowledgement joined.
    respond(std::move(step), std::move(reply), [this]() -> std::optional<Bytes> {
        auto& s = session_;
        if (s.mode == Mode::Receive && s.done < s.expected && !s.answered) {
            s.answered = true;
            return ackFrame();
        }
        return std::nullopt;
    });
}

// Takes the program's acknowledgement of the block last sent and answers with the next one.
void DeviceSimulator::handleAck(const Bytes& a, SimClock::time_point arrived) {
    auto& s = session_;
    Step step;
    step.op = s.op;
    step.unit = Unit::Ack;
    // done counts blocks sent, so the acknowledged block is done − 1.
    step.index = s.done - 1;
    step.received = a;
    step.arrived = arrived;
    Bytes reply;
    // For an image read, the acknowledgement of block 0 brings block 1, and the acknowledgement of
    // block 255 ends the read with no reply.
    if (s.done < s.expected)
        reply = blockToSend(s.op, s.done++);
    else
        s.mode = Mode::Command;
    respond(std::move(step), std::move(reply), [this]() -> std::optional<Bytes> {
        auto& s = session_;
        if (s.mode == Mode::Send && s.done < s.expected) return blockToSend(s.op, s.done++);
        return std::nullopt;
    });
}

// Numbers the step, applies the matching faults, waits until the unit has fully arrived, writes
// the reply and records the step. The step goes into the record only after its answer is out.
void DeviceSimulator::respond(Step step, Bytes reply, const std::function<std::optional<Bytes>()>& next) {
    std::vector<Fault> faults;
    {
        std::lock_guard lock(mu_);
        // The number is taken and the faults are copied under the lock; later changes to the fault
        // list do not affect this step.
        step.number = nextStep_++;
        for (const auto& f : faults_)
            if (f.when.matches(step)) faults.push_back(f);
    }
    auto find = [&](FaultKind k) -> const Fault* {
        for (const auto& f : faults)
            if (f.kind == k) return &f;
        return nullptr;
    };
    auto bit = [](FaultKind k) { return 1u << static_cast<unsigned>(k); };

    // A rejected block is not stored, and the running operation ends unless the block was its
    // last.
    if (find(FaultKind::Reject)) {
        reply = rejectFrame();
        step.faults |= bit(FaultKind::Reject);
        if (session_.mode != Mode::Command) abortOperation("rejected by the device");
    } else if (step.unit == Unit::Block) {
        storeBlock(step.op, step.index, step.received);
    }
    // next can advance the session, for example sending a block early, so it is only called when
    // the joined answer is actually written.
    if (!find(FaultKind::Reject) && find(FaultKind::Join)) {
        if (auto n = next()) {
            reply.insert(reply.end(), n->begin(), n->end());
            step.faults |= bit(FaultKind::Join);
        }
    }
    Bytes later;
    std::chrono::milliseconds laterGap{0};
    // Only the first fault of each kind that matches is used.
    if (const Fault* f = find(FaultKind::Extra)) {
        step.faults |= bit(FaultKind::Extra);
        // A gap of zero joins the extra bytes to the reply's own write.
        if (f->gap.count() <= 0) {
            reply.insert(reply.end(), f->bytes.begin(), f->bytes.end());
        } else {
            later = f->bytes;
            laterGap = f->gap;
        }
    }
    // Silence drops what would be written, but the session has already moved on and the step is
    // still recorded.
    if (find(FaultKind::Silence)) {
        step.faults |= bit(FaultKind::Silence);
        reply.clear();
        later.clear();
    }

    // The device cannot answer a unit before its last byte has come in on the line.
    sleepUntil(step.arrived);
    // The delay counts from the unit's arrival, so with pacing it adds to the incoming byte times.
    if (const Fault* f = find(FaultKind::Delay)) {
        step.faults |= bit(FaultKind::Delay);
        sleepUntil(SimClock::now() + f->delay);
    }

    // A step with nothing written keeps arrived ≤ replyStart ≤ replyDone, all three equal.
    step.replyStart = step.replyDone = step.arrived;
    Bytes written;
    // Only what was actually written goes into the step's reply; replyStart is the time of the
    // first write.
    auto put = [&](const Bytes& piece) {
        SimClock::time_point first{};
        bool ok = writeReply(piece, &first);
        if (ok) {
            if (written.empty()) step.replyStart = first;
            written.insert(written.end(), piece.begin(), piece.end());
            step.replyDone = SimClock::now();
        }
        return ok;
    };

    // A vanish writes at most keepBytes of the reply, records the step and closes the link; later
    // extra bytes are never sent.
    if (const Fault* f = find(FaultKind::Vanish)) {
        step.faults |= bit(FaultKind::Vanish);
        Bytes part(reply.begin(),
                   reply.begin() + static_cast<std::ptrdiff_t>(std::min(f->keepBytes, reply.size())));
        if (!part.empty() && put(part) && pty_) {
            // Closing the master throws away what the slave has not read yet; a real line would
            // have delivered those bytes before it went dead.
            sleepUntil(SimClock::now() + kVanishLinger);
        }
        // The step is recorded before the link closes, so it is there when the drop is seen.
        step.reply = std::move(written);
        {
            std::lock_guard lock(mu_);
            steps_.push_back(step);
        }
        closeLink(f->abortive, "the device vanished");
        return;
    }

    // A reply of one byte cannot be split and goes out whole.
    const Fault* split = find(FaultKind::Split);
    if (split && reply.size() > 1) {
        step.faults |= bit(FaultKind::Split);
        std::size_t off = 0;
        // With pieces {40} and a 64-byte reply the writes are 40 bytes, then after the gap the
        // remaining 24.
        for (std::size_t i = 0; i <= split->pieces.size() && off < reply.size() && !stop_; ++i) {
            // A zero piece still writes one byte, and a piece longer than what is left is
            // shortened to it.
            std::size_t len =
                i < split->pieces.size() ? std::max<std::size_t>(1, split->pieces[i]) : reply.size() - off;
            len = std::min(len, reply.size() - off);
            // The gap comes between pieces, never before the first.
            if (off > 0) sleepUntil(SimClock::now() + split->gap);
            if (!put(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(off),
                           reply.begin() + static_cast<std::ptrdiff_t>(off + len))))
                break;
            off += len;
        }
    } else if (!reply.empty()) {
        put(reply);
    }
    // The late bytes are timed from the end of the reply, not from the request.
    if (!later.empty() && sleepUntil(SimClock::now() + laterGap)) put(later);

    step.reply = std::move(written);
    // The lock is held until the function returns, covering the push.
    std::lock_guard lock(mu_);
    steps_.push_back(std::move(step));
}

// ---- writing -----------------------------------------------------------------------------------

bool DeviceSimulator::peerPresent() {
    // On a pty the master stays open without a program; POLLHUP shows that nobody holds the slave.
    if (pty_) {
        if (masterFd_ < 0) return false;
        pollfd m{masterFd_, POLLOUT, 0};
        ::poll(&m, 1, 0);
        return !(m.revents & POLLHUP);
    }
    // On TCP an open connection is taken as a present peer.
    return connFd_ >= 0;
}

// Writes a reply, pacing it when a baud rate is set, and stores in firstAt when its first byte
// went out; false if any write failed or a stop was requested.
bool DeviceSimulator::writeReply(const Bytes& bytes, SimClock::time_point* firstAt) {
    auto bt = byteTime();
    if (bt == SimClock::duration::zero()) {
        *firstAt = SimClock::now();
        return writeAll(bytes.data(), bytes.size());
    }
    // Paced: each byte is handed over when it would have been completely received on the line.
    auto begin = std::max(SimClock::now(), txLineFree_);
    // Byte k, counting from 0, is due when it would be completely on the line, at begin + (k + 1)
    // byte times.
    std::size_t done = 0;
    bool first = true;
    while (done < bytes.size()) {
        auto now = SimClock::now();
        // The number of bytes due so far; all that are due go out in one write, so a late thread
        // catches up in one burst instead of falling further behind. At 9600 baud a 64-byte block
        // takes about 66.7 ms in all.
        auto due = static_cast<std::size_t>(std::max<SimClock::rep>(0, (now - begin) / bt));
        due = std::min(due, bytes.size());
        if (due > done) {
            if (first) *firstAt = now, first = false;
            if (!writeAll(bytes.data() + done, due - done)) return false;
            done = due;
        } else if (!sleepUntil(begin + bt * static_cast<int>(done + 1))) {
            return false;
        }
    }
    // The next reply starts where this one ends on the line, even if it is written sooner.
    txLineFree_ = begin + bt * static_cast<int>(bytes.size());
    return true;
}

// Writes every byte or notes the unsent rest as NotSent; only a fully written piece goes into the
// sent record.
bool DeviceSimulator::writeAll(const std::uint8_t* data, std::size_t n) {
    int fd = pty_ ? masterFd_ : connFd_;
    // Also covers a pty with nobody on the slave.
    if (fd < 0 || !peerPresent()) {
        // A real line loses what is sent while nobody listens; the pty would keep it for the next
        // open, so it is not written at all.
        note(EventKind::NotSent, Bytes(data, data + n), "no program on the link");
        return false;
    }
    // A program that stops reading makes the write give up after kWriteTimeout instead of stalling
    // the thread.
    auto deadline = SimClock::now() + kWriteTimeout;
    std::size_t off = 0;
    while (off < n) {
        ssize_t r = pty_ ? ::write(fd, data + off, n - off) : ::send(fd, data + off, n - off, MSG_NOSIGNAL);
        if (r > 0) {
            off += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        // A full buffer is waited on 10 ms at a time until the deadline or a stop request.
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && SimClock::now() < deadline && !stop_) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        // Only the bytes not yet written are noted, so with a partial write the bytes already out
        // are in neither record.
        note(EventKind::NotSent, Bytes(data + off, data + n),
             r < 0 ? std::strerror(errno) : "write timed out");
        return false;
    }
    // A completed write counts as activity for the idle reset.
    auto now = SimClock::now();
    lastActivity_ = now;
    std::lock_guard lock(mu_);
    tx_.push_back({now, Bytes(data, data + n)});
    return true;
}

// Sleeps until the absolute time t on the monotonic clock; returns false as soon as a stop is
// requested, true once t is reached or already past.
bool DeviceSimulator::sleepUntil(SimClock::time_point t) {
    // steady_clock is CLOCK_MONOTONIC; sleeping to an absolute time keeps a paced line from drifting.
    for (;;) {
        // Checked on every slice, so a stop is seen within kSleepSlice.
        if (stop_) return false;
        auto now = SimClock::now();
        if (now >= t) return true;
        // The sleep is cut into slices of at most kSleepSlice so a long delay still notices a
        // stop.
        auto until = std::min(t, now + kSleepSlice);
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
        timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }
}

} // namespace testsupport
