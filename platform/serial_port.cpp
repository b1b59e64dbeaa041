/*
 * Runs a serial port on Linux under the Win32 communications model: a DCB and COMMTIMEOUTS are
 * mapped onto termios, and comm events come from polling. SerialDevice::open takes an exclusive
 * lock, asks for low latency and takes a first snapshot of the line counters. Each operation that
 * uses the descriptor brackets itself with enter and leave, so that close can wait until users_ is
 * zero. waitCommEvent moves driver bytes into received_ and holds them as a chunk until a gap, a
 * count or the answer to a write makes the chunk due. read empties received_ first, then reads
 * from the driver. Two eventfds drive the waits: one restarts a wait after its settings change or
 * the queue gains room, and the other ends every wait at close.
 */
#include "platform/serial_port.h"
#include "platform/serial_termios.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

// serial_termios2.cpp: the kernel's termios2 cannot share a translation unit with <termios.h>.
bool setTermios2Baud(int fd, uint32_t baud);
// applyLines treats a result of 0 as failure.
uint32_t getTermios2Baud(int fd);

namespace {

using Clock = std::chrono::steady_clock;

// The interval at which counters are compared when line events are asked for: the counters are
// the only way to see short pulses without a blocking ioctl that nothing could interrupt.
constexpr int LINE_EVENT_POLL_MS = 10;
// How often the transmit queue is looked at while EV_TXEMPTY waits for the last byte to leave.
constexpr int TX_EMPTY_POLL_MS = 1;
// Received bytes are reported when this many have come since the last report (the common
// UART's FIFO trigger level), or after a silence of about four character times, kept within
// these bounds. The floor is a few milliseconds so that a sender writing on a millisecond tick
// still gives chunks and the wait wakes only every few bytes while it holds one; it only delays
// a stream the program listens to, never an answer.
constexpr uint32_t RX_TRIGGER_BYTES = 14;
// Example from receiveGapUs: 8N1 at 9600 baud gives 4 × 10 bits ≈ 4166 µs, inside the bounds; at
// 115200 the 347 µs is raised to 4000, and at 1200 the 33333 µs is cut to 10000.
constexpr long RX_GAP_MIN_US = 4000;
constexpr long RX_GAP_MAX_US = 10'000;
// Up to this many bytes after a write are taken for its answer and reported as they come.
constexpr uint32_t RX_ANSWER_BYTES = 256;

// Pairs a numeric rate with its termios speed constant.
struct BaudConstant {
    uint32_t rate;
    speed_t constant;
};
// Only these rates have a constant; any other rate is set through termios2 in applyLines.
constexpr BaudConstant BAUD_CONSTANTS[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

// A linear search; on false, constant is left untouched.
bool baudConstant(uint32_t rate, speed_t& constant) {
    for (const auto& entry : BAUD_CONSTANTS)
        if (entry.rate == rate) {
            constant = entry.constant;
            return true;
        }
    return false;
}

// The eventfd is non-blocking, so the loop ends with EAGAIN once the read has reset the counter to
// zero.
void drainEventFd(int fd) {
    uint64_t value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

// Adds one to the counter, which makes the eventfd readable; the result is ignored because a write
// can fail only when the counter is already high, and then the eventfd is already readable.
void signalEventFd(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

// Rounds up by one millisecond so that a poll does not wake just before the deadline and spin; 0
// means the deadline has passed, and the cap at 2^30 keeps the value within an int.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return int(std::min<long long>(left + 1, 1 << 30));
}

// Four character times on the line of the DCB: start bit, data, parity and stop bits.
long receiveGapUs(const DCB& dcb) {
    // A rate of 0 has no character time, so the longest gap is used.
    if (dcb.BaudRate == 0) return RX_GAP_MAX_US;
    // Example: 7 data bits, a parity bit and 2 stop bits give 1 + 7 + 1 + 2 = 11 bits; 1.5 stop
    // bits also count as 2.
    long bits = 1 + dcb.ByteSize + (dcb.Parity != NOPARITY ? 1 : 0) + (dcb.StopBits == ONESTOPBIT ? 1 : 2);
    long us = long(4LL * bits * 1'000'000 / dcb.BaudRate);
    return std::clamp(us, RX_GAP_MIN_US, RX_GAP_MAX_US);
}

// These errors are treated like a zero-byte read: the device is gone, not merely busy.
bool isHangupError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

// Lowering the text lets buildCommDCB accept keys and values in any case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the exact lowercase words count, because the caller has already lowered the text.
bool parseOnOff(const std::string& value, bool& on) {
    if (value == "on")
        on = true;
    else if (value == "off")
        on = false;
    else
        return false;
    return true;
}

} // namespace

bool hasStandardBaudConstant(uint32_t baud) {
    speed_t constant;
    return baudConstant(baud, constant);
}

// Parses items of the form key=value, separated by spaces or tabs, such as "baud=9600 parity=e
// data=7 stop=1", onto a copy of dcb; any field not named keeps its value. dcb changes only when
// every item parses and at least one item is given, so an empty or blank string fails.
bool buildCommDCB(std::string_view text, DCB& dcb) {
    DCB result = dcb;
    std::string all = lower(text);
    std::size_t pos = 0;
    bool any = false;
    while (pos < all.size()) {
        while (pos < all.size() && (all[pos] == ' ' || all[pos] == '\t')) ++pos;
        if (pos >= all.size()) break;
        std::size_t end = all.find_first_of(" \t", pos);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(pos, end - pos);
        pos = end;
        auto eq = item.find('=');
        // An item without '=', or with an empty key or an empty value, fails the whole string.
        if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) return false;
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        any = true;
        bool on = false;
        if (key == "baud") {
            // At most nine digits keep stoul within uint32_t, and only digits are allowed, so
            // stoul never sees a sign or a space.
            if (value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
            uint32_t rate = uint32_t(std::stoul(value));
            if (rate == 0) return false;
            result.BaudRate = rate;
        } else if (key == "parity") {
            // The letter's position in "noems" becomes the Parity value, so "e" gives 2; the
            // fParity flag follows, set for every letter except "n".
            static constexpr std::string_view codes = "noems";
            if (value.size() != 1 || codes.find(value[0]) == std::string_view::npos) return false;
            result.Parity = uint8_t(codes.find(value[0]));
            setDCBFlag(result, DCB_fParity, result.Parity != NOPARITY);
        } else if (key == "data") {
            if (value.size() != 1 || value[0] < '5' || value[0] > '8') return false;
            result.ByteSize = uint8_t(value[0] - '0');
        } else if (key == "stop") {
            if (value == "1")
                result.StopBits = ONESTOPBIT;
            else if (value == "1.5")
                result.StopBits = ONE5STOPBITS;
            else if (value == "2")
                result.StopBits = TWOSTOPBITS;
            else
                return false;
        } else if (key == "xon") {
            // A single xon item switches software flow control in both directions together.
            if (!parseOnOff(value, on)) return false;
            setDCBFlag(result, DCB_fOutX, on);
            setDCBFlag(result, DCB_fInX, on);
        } else if (key == "odsr") {
            if (!parseOnOff(value, on)) return false;
            setDCBFlag(result, DCB_fOutxDsrFlow, on);
        } else if (key == "octs") {
            if (!parseOnOff(value, on)) return false;
            setDCBFlag(result, DCB_fOutxCtsFlow, on);
        } else if (key == "idsr") {
            if (!parseOnOff(value, on)) return false;
            setDCBFlag(result, DCB_fDsrSensitivity, on);
        } else if (key == "dtr") {
            // "hs" selects the handshake mode; "on" and "off" store 1 and 0.
            if (value == "hs")
                setDCBFlag(result, DCB_fDtrControl, DTR_CONTROL_HANDSHAKE);
            else if (parseOnOff(value, on))
                setDCBFlag(result, DCB_fDtrControl, on);
            else
                return false;
        } else if (key == "rts") {
            if (value == "hs")
                setDCBFlag(result, DCB_fRtsControl, RTS_CONTROL_HANDSHAKE);
            else if (value == "tg")
                setDCBFlag(result, DCB_fRtsControl, RTS_CONTROL_TOGGLE);
            else if (parseOnOff(value, on))
                setDCBFlag(result, DCB_fRtsControl, on);
            else
                return false;
        } else {
            return false;
        }
    }
    if (!any) return false;
    // fBinary is set on every successful parse.
    setDCBFlag(result, DCB_fBinary, 1);
    result.DCBlength = sizeof(DCB);
    dcb = result;
    return true;
}

// Opens the port non-blocking and without making it the controlling terminal. Each failure closes
// whatever was opened and reports errno through error, when error is given; a port already flocked
// elsewhere reports EBUSY.
std::shared_ptr<SerialDevice> SerialDevice::open(const std::string& path, int* error) {
    auto fail = [&](int fd, int code) -> std::shared_ptr<SerialDevice> {
        if (fd >= 0) ::close(fd);
        if (error) *error = code;
        return nullptr;
    };
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(-1, errno);
    // The lock first: nothing of the line may change while another program owns the port.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(fd, errno == EWOULDBLOCK ? EBUSY : errno);
    if (!::isatty(fd)) return fail(fd, ENOTTY);
    // TIOCEXCL makes the kernel refuse further opens of this tty until TIOCNXCL in close.
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(fd, errno);
    // wakeFd makes a running waitCommEvent re-read its settings; closeFd, once close signals it,
    // ends every wait for good.
    int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) return fail(fd, errno);
    int closeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (closeFd < 0) {
        ::close(wakeFd);
        return fail(fd, errno);
    }
    std::shared_ptr<SerialDevice> device(new SerialDevice(fd, wakeFd, path));
    device->closeFd_ = closeFd;

    // A USB adapter otherwise holds received bytes for its latency timer (16 ms by default).
    struct serial_struct info {};
    // A driver without TIOCGSERIAL leaves lowLatency_ false; a low-latency flag that is already
    // set is not written again.
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
        if (info.flags & ASYNC_LOW_LATENCY)
            device->lowLatency_ = true;
        else {
            info.flags |= ASYNC_LOW_LATENCY;
            device->lowLatency_ = ::ioctl(fd, TIOCSSERIAL, &info) == 0;
        }
    }
    struct serial_icounter_struct counters {};
    // Without interrupt counters, lineEventsLocked always returns 0, so line events are never
    // reported.
    if (::ioctl(fd, TIOCGICOUNT, &counters) == 0) device->hasCounters_ = true;
    {
        std::lock_guard lock(device->mutex_);
        // The snapshot must exist before any wait compares the counters against it.
        device->lineEventsLocked(); // takes the first snapshot
    }
    if (error) *error = 0;
    return device;
}

SerialDevice::SerialDevice(int fd, int wakeFd, std::string path)
    : path_(std::move(path)), fd_(fd), wakeFd_(wakeFd) {}

SerialDevice::~SerialDevice() {
    close();
}

// A second caller that arrives while a close is under way waits until the descriptors are gone
// instead of returning early.
void SerialDevice::close() {
    std::unique_lock lock(mutex_);
    if (fd_ < 0) return;
    if (closing_) {
        idle_.wait(lock, [&] { return fd_ < 0; });
        return;
    }
    closing_ = true;
    signalEventFd(closeFd_);
    // Every poll in read, write and waitCommEvent includes closeFd, so each user leaves soon, and
    // the last leave notifies idle_.
    idle_.wait(lock, [&] { return users_ == 0; });
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    ::close(wakeFd_);
    ::close(closeFd_);
    fd_ = wakeFd_ = closeFd_ = -1;
    received_.clear();
    // Wakes callers of close that are waiting in the branch above.
    idle_.notify_all();
}

bool SerialDevice::isOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && !closing_;
}

// Each successful enter must be matched by leave; while users_ is above zero, close keeps the
// descriptors open.
bool SerialDevice::enter() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || closing_) return false;
    ++users_;
    return true;
}

void SerialDevice::leave() {
    std::lock_guard lock(mutex_);
    if (--users_ == 0) idle_.notify_all();
}

void SerialDevice::wake() {
    signalEventFd(wakeFd_);
}

bool SerialDevice::setupComm(uint32_t inQueue, uint32_t outQueue) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || closing_) return false;
    // Sizes below 16 are raised to 16, so a size of 0 cannot stop receiving for good.
    inQueueSize_ = std::max<uint32_t>(inQueue, 16);
    outQueueSize_ = std::max<uint32_t>(outQueue, 16);
    wake(); // a full queue may have room now
    return true;
}

uint32_t SerialDevice::inQueueSize() const {
    std::lock_guard lock(mutex_);
    return inQueueSize_;
}

// dcb_ changes only when the line accepted the settings, so commState reports the settings in
// force.
bool SerialDevice::setCommState(const DCB& dcb) {
    if (!enter()) return false;
    bool ok = applyLines(dcb);
    if (ok) {
        std::lock_guard lock(mutex_);
        dcb_ = dcb;
    }
    leave();
    return ok;
}

// Rejects what the line cannot carry before t is touched; on success, t holds raw mode with the
// DCB's frame, parity checking, flow control and rate constant.
bool termiosForDcb(const DCB& dcb, termios& t) {
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
        dcb.StopBits > TWOSTOPBITS)
        return false;
    // 1.5 stop bits exist only with 5 data bits, 2 stop bits only with 6 to 8.
    if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return false;
    if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) return false;
    bool xon = getDCBFlag(dcb, DCB_fOutX) || getDCBFlag(dcb, DCB_fInX);
    // The driver could not tell equal start and stop characters apart, so such a DCB is refused.
    if (xon && dcb.XonChar == dcb.XoffChar) return false;

    ::cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK | BRKINT);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // ByteSize was checked to be 5 to 8, so the index is 0 to 3.
    t.c_cflag |= sizes[dcb.ByteSize - 5];
    switch (dcb.Parity) {
    case ODDPARITY:
        t.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        t.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        // With CMSPAR the parity bit is fixed: with PARODD it is mark (1), and without it space
        // (0).
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Received parity is checked only when both a parity mode and fParity are set.
    if (dcb.Parity != NOPARITY && getDCBFlag(dcb, DCB_fParity)) t.c_iflag |= INPCK;
    // With 5 data bits the UART sends 1.5 stop bits for CSTOPB.
    if (dcb.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    // Linux has one switch for both directions of the hardware handshake, and none for DTR/DSR.
    if (getDCBFlag(dcb, DCB_fOutxCtsFlow) || getDCBFlag(dcb, DCB_fRtsControl) == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    if (getDCBFlag(dcb, DCB_fOutX)) t.c_iflag |= IXON;
    if (getDCBFlag(dcb, DCB_fInX)) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = cc_t(dcb.XonChar);
    t.c_cc[VSTOP] = cc_t(dcb.XoffChar);
    // VMIN 1: on the non-blocking descriptor an empty queue then reads as EAGAIN, and a read of
    // 0 bytes means only that the device went away.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t constant;
    // A rate without a constant gets B38400 here; applyLines then sets the DCB's rate through
    // termios2.
    if (!baudConstant(dcb.BaudRate, constant)) constant = B38400; // the rate goes through termios2
    ::cfsetispeed(&t, constant);
    ::cfsetospeed(&t, constant);
    return true;
}

bool SerialDevice::applyLines(const DCB& dcb) {
    termios t{};
    // Starting from the current attributes keeps the driver's values for every flag that
    // termiosForDcb leaves alone.
    if (::tcgetattr(fd_, &t) != 0) return false;
    if (!termiosForDcb(dcb, t)) return false;
    bool standard = hasStandardBaudConstant(dcb.BaudRate);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    // tcsetattr succeeds when any part was taken; a driver that dropped the frame format or the
    // handshake must fail the call.
    termios now{};
    if (::tcgetattr(fd_, &now) != 0) return false;
    const tcflag_t checked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    // Example: a driver without mark or space parity may drop CMSPAR and still return success; the
    // read-back then differs, and the call fails.
    if ((now.c_cflag & checked) != (t.c_cflag & checked)) return false;
    if (!standard) {
        if (!setTermios2Baud(fd_, dcb.BaudRate)) return false;
        // A UART's divisor gives only approximations; beyond 3% the far end cannot decode.
        uint32_t actual = getTermios2Baud(fd_);
        if (actual == 0) return false;
        uint64_t diff = actual > dcb.BaudRate ? actual - dcb.BaudRate : dcb.BaudRate - actual;
        // Example: asking for 250000 and getting 250000 passes; getting 258000 is 3.2% off and
        // fails, because 8000 × 100 > 250000 × 3.
        if (diff * 100 > uint64_t(dcb.BaudRate) * 3) return false;
    }
    // The modem lines. Pseudo-terminals have none; that is not an error.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ::ioctl(fd_, getDCBFlag(dcb, DCB_fDtrControl) != DTR_CONTROL_DISABLE ? TIOCMBIS : TIOCMBIC, &dtr);
    ::ioctl(fd_, getDCBFlag(dcb, DCB_fRtsControl) != RTS_CONTROL_DISABLE ? TIOCMBIS : TIOCMBIC, &rts);
    return true;
}

DCB SerialDevice::commState() const {
    std::lock_guard lock(mutex_);
    return dcb_;
}

// Asks the driver on each call, so it returns the rate after the divisor's rounding; it returns 0
// once the port is closed.
uint32_t SerialDevice::actualBaudRate() const {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return 0;
    return getTermios2Baud(fd_);
}

bool SerialDevice::setCommTimeouts(const COMMTIMEOUTS& timeouts) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || closing_) return false;
    // read and write copy the timeouts when they start, so a change affects only later calls.
    timeouts_ = timeouts;
    return true;
}

COMMTIMEOUTS SerialDevice::commTimeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

bool SerialDevice::setCommMask(uint32_t mask) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || closing_) return false;
    mask_ = mask;
    // The new generation makes a running waitCommEvent return true with an empty event set.
    ++maskGeneration_;
    wake();
    return true;
}

void SerialDevice::setReceiveGap(std::chrono::microseconds gap) {
    std::lock_guard lock(mutex_);
    // A gap of zero or less means the gap is computed from the DCB again.
    rxGap_ = std::max(gap, std::chrono::microseconds(0));
    wake(); // a held chunk is weighed against the new gap
}

uint32_t SerialDevice::commMask() const {
    std::lock_guard lock(mutex_);
    return mask_;
}

bool SerialDevice::hungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

void SerialDevice::setHangupHandler(std::function<void()> handler) {
    bool report;
    {
        std::lock_guard lock(mutex_);
        hangupHandler_ = std::move(handler);
        report = hungUp_ && !hangupReported_;
    }
    // A hangup that happened before any handler was set is reported to the new handler at once.
    if (report) reportHangup();
}

// The handler runs outside the lock, so it may call back into the device; hangupReported_ is never
// cleared, so the handler runs at most once.
void SerialDevice::reportHangup() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!hungUp_ || hangupReported_ || !hangupHandler_) return;
        hangupReported_ = true;
        handler = hangupHandler_;
    }
    handler();
}

// Called with mutex_ held; report tells the caller to call reportHangup after releasing the lock.
void SerialDevice::noteHangupLocked(bool& report) {
    if (!hungUp_) {
        hungUp_ = true;
        signalEventFd(wakeFd_);
    }
    report = !hangupReported_;
}

// Returns 0 for no data, an error or a hangup. With fNull set, NUL bytes are removed in place, so
// fewer bytes than were read may come back.
int SerialDevice::readFromDriverLocked(char* buffer, std::size_t count) {
    if (hungUp_) return 0;
    ssize_t n = ::read(fd_, buffer, count);
    // VMIN is 1, so a zero-byte read can only mean the device went away.
    if (n == 0 || (n < 0 && isHangupError(errno))) {
        bool report;
        noteHangupLocked(report);
        return 0;
    }
    if (n < 0) return 0;
    if (getDCBFlag(dcb_, DCB_fNull)) n = std::remove(buffer, buffer + n, '\0') - buffer;
    return int(n);
}

// Compares each cumulative counter with the last snapshot and then stores the new values, so each
// call reports only what changed since the previous call. Framing, overrun, parity and
// buffer-overrun counts are summed into one error counter, which maps to EV_ERR.
uint32_t SerialDevice::lineEventsLocked() {
    if (!hasCounters_) return 0;
    struct serial_icounter_struct c {};
    if (::ioctl(fd_, TIOCGICOUNT, &c) != 0) return 0;
    int now[7] = {c.cts, c.dsr, c.rng, c.dcd, c.brk, c.frame + c.overrun + c.parity + c.buf_overrun, 0};
    static constexpr uint32_t bits[6] = {EV_CTS, EV_DSR, EV_RING, EV_RLSD, EV_BREAK, EV_ERR};
    uint32_t events = 0;
    for (int i = 0; i < 6; ++i)
        if (now[i] != counters_[i]) events |= bits[i];
    std::copy(now, now + 7, counters_);
    return events;
}

// Only one waiter is allowed at a time: a second call, or a call with a mask of zero, returns
// false. Each turn checks under the lock the line counters, the transmit queue and the held chunk,
// and then polls the two eventfds and the port. It returns true with the events found, or with
// none when the mask changed.
bool SerialDevice::waitCommEvent(uint32_t& events) {
    events = 0;
    if (!enter()) return false;
    struct Leave {
        SerialDevice* d;
        ~Leave() { d->leave(); }
    } leaveOnExit{this};
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (mask_ == 0 || waiting_) return false;
        waiting_ = true;
        generation = maskGeneration_;
        lineEventsLocked(); // only changes after this call count
    }
    struct Done {
        SerialDevice* d;
        ~Done() {
            std::lock_guard lock(d->mutex_);
            d->waiting_ = false;
        }
    } doneOnExit{this};

    constexpr uint32_t LINE_EVENTS = EV_CTS | EV_DSR | EV_RING | EV_RLSD | EV_BREAK | EV_ERR;
    char chunk[512];
    for (;;) {
        bool wantInput;
        bool holding;
        int timeout = -1;
        bool hasTimeout;
        timespec timeoutSpec{};
        {
            std::lock_guard lock(mutex_);
            if (closing_) return false;
            if (maskGeneration_ != generation) return true; // empty event set
            uint32_t found = 0;
            if (mask_ & LINE_EVENTS) found |= lineEventsLocked() & mask_;
            if ((mask_ & EV_TXEMPTY) && txPending_) {
                int pending = 0;
                // A hangup, a failed query or an empty queue all count as sent; otherwise the
                // queue is looked at again after TX_EMPTY_POLL_MS.
                if (hungUp_ || ::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending == 0) {
                    txPending_ = false;
                    found |= EV_TXEMPTY;
                } else {
                    timeout = TX_EMPTY_POLL_MS;
                }
            }
            long gapLeftUs = -1;
            if (rxHeldBytes_ > 0) {
                auto gap = rxGap_.count() > 0 ? rxGap_ : std::chrono::microseconds(receiveGapUs(dcb_));
                auto gapEnd = rxLastByte_ + gap;
                gapLeftUs =
                    std::chrono::duration_cast<std::chrono::microseconds>(gapEnd - Clock::now()).count();
                // The chunk is due when another event is reported anyway, the gap has passed, 14
                // bytes have gathered, it lies within the first 256 bytes after a write, the queue
                // is full, the line hung up, or the chunk holds the event character with EV_RXFLAG
                // asked. Example: at 9600 baud 8N1, more than 256 bytes after the last write, 3
                // bytes wait about 4.2 ms after the last one.
                bool due = found || gapLeftUs <= 0 || rxHeldBytes_ >= RX_TRIGGER_BYTES ||
                           rxSinceWrite_ <= RX_ANSWER_BYTES || received_.size() >= inQueueSize_ || hungUp_ ||
                           (rxHeldFlag_ && (mask_ & EV_RXFLAG));
                if (due) {
                    found |= (mask_ & EV_RXCHAR) | (rxHeldFlag_ ? (mask_ & EV_RXFLAG) : 0);
                    rxHeldBytes_ = 0;
                    rxHeldFlag_ = false;
                    gapLeftUs = -1;
                }
            }
            if (found) {
                events = found;
                return true;
            }
            // Input stops when the queue is full; read wakes the wait once it has made room.
            wantInput = (mask_ & (EV_RXCHAR | EV_RXFLAG)) && !hungUp_ && received_.size() < inQueueSize_;
            // While a chunk is held, what comes is taken once the gap has passed, not byte by byte.
            holding = gapLeftUs >= 0 && wantInput;
            if ((mask_ & LINE_EVENTS) && hasCounters_ && !hungUp_)
                timeout = timeout < 0 ? LINE_EVENT_POLL_MS : std::min(timeout, LINE_EVENT_POLL_MS);
            if (gapLeftUs >= 0) {
                // The gap is measured in microseconds, so ppoll with a timespec is used instead of
                // a millisecond timeout.
                long us = timeout < 0 ? gapLeftUs : std::min(gapLeftUs, timeout * 1000L);
                timeoutSpec = {us / 1'000'000, (us % 1'000'000) * 1000};
            } else if (timeout >= 0) {
                timeoutSpec = {timeout / 1000, (timeout % 1000) * 1'000'000L};
            }
            hasTimeout = timeout >= 0 || gapLeftUs >= 0;
        }
        pollfd fds[3] = {
            {wakeFd_, POLLIN, 0}, {closeFd_, POLLIN, 0}, {fd_, short(wantInput && !holding ? POLLIN : 0), 0}};
        bool hung;
        {
            std::lock_guard lock(mutex_);
            hung = hungUp_;
        }
        // After a hangup the port is left out of the poll, so its POLLHUP cannot keep waking the
        // loop.
        int n = ::ppoll(fds, hung ? 2 : 3, hasTimeout ? &timeoutSpec : nullptr, nullptr);
        if (n < 0 && errno != EINTR) return false;
        // A wake only restarts the loop, which then reads the mask, the queue and the gap again.
        if (fds[0].revents) drainEventFd(wakeFd_);
        if (fds[1].revents) return false;
        // While a chunk is held, the port is not polled for input, so a time-out here means the
        // gap may have passed; the driver is then read once without POLLIN.
        if (hung || (fds[2].revents == 0 && !holding)) continue;

        bool report = false;
        {
            std::lock_guard lock(mutex_);
            if ((fds[2].revents & POLLIN) ||
                (holding && !(fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)))) {
                // Reads no more than fits in the queue, and at most 512 bytes per turn.
                std::size_t room = inQueueSize_ > received_.size() ? inQueueSize_ - received_.size() : 0;
                int got = readFromDriverLocked(chunk, std::min(room, sizeof chunk));
                if (got > 0) {
                    // Held until the next turn of the loop decides the chunk is complete.
                    rxHeldFlag_ |= std::find(chunk, chunk + got, dcb_.EvtChar) != chunk + got;
                    rxHeldBytes_ += uint32_t(got);
                    // Stops counting just above 256, so a long stream cannot wrap the counter back
                    // into the answer window.
                    rxSinceWrite_ = std::min(rxSinceWrite_ + uint32_t(got), RX_ANSWER_BYTES + 1);
                    rxLastByte_ = Clock::now();
                    received_.insert(received_.end(), chunk, chunk + got);
                }
            } else if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                noteHangupLocked(report);
            }
            report = hungUp_ && !hangupReported_;
        }
        if (report) reportHangup();
    }
}

bool SerialDevice::queueCounts(uint32_t& inQueue, uint32_t& outQueue) {
    inQueue = outQueue = 0;
    if (!enter()) return false;
    {
        std::lock_guard lock(mutex_);
        int waiting = 0, unsent = 0;
        if (!hungUp_ && ::ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
        if (!hungUp_ && ::ioctl(fd_, TIOCOUTQ, &unsent) != 0) unsent = 0;
        // Counts the bytes already moved into received_ plus those still waiting in the driver.
        inQueue = uint32_t(received_.size()) + uint32_t(std::max(waiting, 0));
        outQueue = uint32_t(std::max(unsent, 0));
    }
    leave();
    return true;
}

// Returns the number of bytes copied, which is 0 for a closed or closing device. Bytes come from
// received_ first and then straight from the driver, so they stay in arrival order.
int SerialDevice::read(void* buffer, std::size_t count, bool wait) {
    if (count == 0 || !enter()) return 0;
    char* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    COMMTIMEOUTS to;
    {
        std::lock_guard lock(mutex_);
        to = timeouts_;
    }
    // Read time-outs as the classic driver has them: MAXDWORD/0/0 returns at once, MAXDWORD/
    // MAXDWORD/c returns with the first byte or after c ms, otherwise a total and an interval.
    bool immediate = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                     to.ReadTotalTimeoutConstant == 0;
    bool firstByte = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == MAXDWORD &&
                     to.ReadTotalTimeoutConstant > 0 && to.ReadTotalTimeoutConstant < MAXDWORD;
    auto start = Clock::now();
    bool hasTotal = false;
    Clock::time_point totalDeadline{};
    if (firstByte) {
        hasTotal = true;
        totalDeadline = start + std::chrono::milliseconds(to.ReadTotalTimeoutConstant);
    } else if (!immediate && (to.ReadTotalTimeoutMultiplier || to.ReadTotalTimeoutConstant)) {
        hasTotal = true;
        // Example: multiplier 10, constant 100 and count 5 give 150 ms; the cap keeps a huge
        // product from overflowing the time point.
        uint64_t ms = uint64_t(to.ReadTotalTimeoutMultiplier) * count + to.ReadTotalTimeoutConstant;
        totalDeadline = start + std::chrono::milliseconds(std::min<uint64_t>(ms, 1ull << 40));
    }
    // The interval timer runs only once a byte has arrived, so it never ends a read that got
    // nothing.
    bool hasInterval = !immediate && !firstByte && to.ReadIntervalTimeout > 0;
    Clock::time_point lastByte{};
    bool report = false;
    for (;;) {
        bool stop;
        {
            std::lock_guard lock(mutex_);
            std::size_t fromQueue = std::min(count - got, received_.size());
            std::copy_n(received_.begin(), fromQueue, out + got);
            received_.erase(received_.begin(), received_.begin() + std::ptrdiff_t(fromQueue));
            // The reader thread stops taking bytes while the queue is full; tell it there is room.
            if (fromQueue && received_.size() + fromQueue >= inQueueSize_) wake();
            std::size_t before = got;
            got += fromQueue;
            if (got < count && !closing_) got += std::size_t(readFromDriverLocked(out + got, count - got));
            if (got > before) lastByte = Clock::now();
            report = hungUp_ && !hangupReported_;
            // With wait false, one pass returns whatever was available at that moment.
            stop = got == count || hungUp_ || closing_ || !wait || immediate || (firstByte && got > 0);
        }
        if (stop) break;
        int timeout = -1;
        if (hasTotal) timeout = remainingMs(totalDeadline);
        if (hasInterval && got > 0) {
            int interval = remainingMs(lastByte + std::chrono::milliseconds(to.ReadIntervalTimeout));
            timeout = timeout < 0 ? interval : std::min(timeout, interval);
        }
        // A passed deadline ends the read with what it got so far.
        if (timeout == 0) break;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {closeFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        // A hangup is noted only when nothing is readable, so bytes still in the driver are read
        // first.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) {
            std::lock_guard lock(mutex_);
            noteHangupLocked(report);
        }
    }
    leave();
    if (report) reportHangup();
    return int(got);
}

// Returns how many bytes the driver accepted; a hung-up device writes nothing.
int SerialDevice::write(const void* buffer, std::size_t count, bool wait) {
    if (count == 0 || !enter()) return 0;
    const char* in = static_cast<const char*>(buffer);
    std::size_t sent = 0;
    COMMTIMEOUTS to;
    bool hung;
    {
        std::lock_guard lock(mutex_);
        to = timeouts_;
        hung = hungUp_;
        rxSinceWrite_ = 0; // before the bytes leave: the answer may come at once
    }
    if (hung) {
        leave();
        return 0;
    }
    // When all write timeouts are zero there is no total limit: a waiting write runs until
    // everything is sent, an error occurs or the port closes.
    bool hasTotal = to.WriteTotalTimeoutMultiplier || to.WriteTotalTimeoutConstant;
    uint64_t ms = uint64_t(to.WriteTotalTimeoutMultiplier) * count + to.WriteTotalTimeoutConstant;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::min<uint64_t>(ms, 1ull << 40));
    bool report = false;
    while (sent < count) {
        ssize_t n = ::write(fd_, in + sent, count - sent);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (isHangupError(errno)) {
                std::lock_guard lock(mutex_);
                noteHangupLocked(report);
            }
            break;
        }
        // With wait false, a full driver buffer ends the write at once with a partial count.
        if (!wait) break;
        int timeout = hasTotal ? remainingMs(deadline) : -1;
        if (timeout == 0) break;
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {closeFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
    }
    // txPending_ arms EV_TXEMPTY, and the wake lets a running wait start polling the transmit
    // queue.
    if (sent > 0) {
        std::lock_guard lock(mutex_);
        txPending_ = true;
        if (mask_ & EV_TXEMPTY) wake();
    }
    leave();
    if (report) reportHangup();
    return int(sent);
}

} // namespace platform
