// One open serial device on Linux, with the operations the serial component is written against:
// queue sizes, line settings from a device control block, time-outs, an event mask with a blocking
// wait, queued-byte counts, reads and writes. No Qt here: the reader thread and the sanitizer
// builds use it on its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Line settings in the classic 28-byte layout; the flags word holds the bit fields below.
struct DCB {
    uint32_t DCBlength = 28;
    uint32_t BaudRate = 0;
    uint32_t flags = 0;
    uint16_t wReserved = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;
    uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    uint16_t wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28);

// Bit numbers of the flags word. fDtrControl and fRtsControl are two bits wide.
inline constexpr int DCB_fBinary = 0;
inline constexpr int DCB_fParity = 1;
inline constexpr int DCB_fOutxCtsFlow = 2;
inline constexpr int DCB_fOutxDsrFlow = 3;
inline constexpr int DCB_fDtrControl = 4;
inline constexpr int DCB_fDsrSensitivity = 6;
inline constexpr int DCB_fTXContinueOnXoff = 7;
inline constexpr int DCB_fOutX = 8;
inline constexpr int DCB_fInX = 9;
inline constexpr int DCB_fErrorChar = 10;
inline constexpr int DCB_fNull = 11;
inline constexpr int DCB_fRtsControl = 12;
inline constexpr int DCB_fAbortOnError = 14;

constexpr int dcbFlagWidth(int bit) {
    return (bit == DCB_fDtrControl || bit == DCB_fRtsControl) ? 2 : 1;
}
constexpr uint32_t getDCBFlag(const DCB& dcb, int bit) {
    return (dcb.flags >> bit) & ((1u << dcbFlagWidth(bit)) - 1);
}
constexpr void setDCBFlag(DCB& dcb, int bit, uint32_t value) {
    uint32_t mask = (1u << dcbFlagWidth(bit)) - 1;
    dcb.flags = (dcb.flags & ~(mask << bit)) | ((value & mask) << bit);
}

inline constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
inline constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
inline constexpr uint32_t DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
inline constexpr uint32_t RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                          RTS_CONTROL_TOGGLE = 3;

// Fills a DCB from a mode text such as "baud=9600 parity=N data=8 stop=1". Keys: baud, parity
// (n o e m s), data (5..8), stop (1 1.5 2), xon, odsr, octs, idsr (on/off), dtr (on off hs),
// rts (on off hs tg). Fields not named keep their values; fBinary is always set. Returns false,
// leaving the DCB untouched, for an unknown key or a bad value.
bool buildCommDCB(std::string_view text, DCB& dcb);

struct COMMTIMEOUTS {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};
inline constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

// Event mask bits.
inline constexpr uint32_t EV_RXCHAR = 0x0001;
inline constexpr uint32_t EV_RXFLAG = 0x0002;
inline constexpr uint32_t EV_TXEMPTY = 0x0004;
inline constexpr uint32_t EV_CTS = 0x0008;
inline constexpr uint32_t EV_DSR = 0x0010;
inline constexpr uint32_t EV_RLSD = 0x0020;
inline constexpr uint32_t EV_BREAK = 0x0040;
inline constexpr uint32_t EV_ERR = 0x0080;
inline constexpr uint32_t EV_RING = 0x0100;

// The baud rates that have a termios constant; the others go through termios2.
bool hasStandardBaudConstant(uint32_t baud);

class SerialDevice {
public:
    // Opens the device for reading and writing, non-blocking, not as controlling terminal, and
    // takes it exclusively (an advisory lock, which holds against root, and TIOCEXCL) before any
    // line setting is touched. Null when it cannot be opened or is in use; *error gets errno.
    static std::shared_ptr<SerialDevice> open(const std::string& path, int* error = nullptr);

    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Ends every pending wait, read and write, then closes the descriptor. Idempotent and safe
    // from any thread, but not from inside the hang-up handler.
    void close();
    bool isOpen() const;
    const std::string& path() const { return path_; }

    // Size of the receive queue kept here in front of the driver (at least 16 bytes). The
    // driver's own buffers have fixed sizes on Linux; the transmit size is kept for reporting.
    bool setupComm(uint32_t inQueue, uint32_t outQueue);
    uint32_t inQueueSize() const;

    bool setCommState(const DCB& dcb);
    DCB commState() const;
    bool setCommTimeouts(const COMMTIMEOUTS& timeouts);
    COMMTIMEOUTS commTimeouts() const;

    // Changing the mask ends a pending wait, which then reports an empty event set.
    bool setCommMask(uint32_t mask);
    uint32_t commMask() const;
    // Blocks until an event of the mask occurs or the mask changes. EV_RXCHAR means bytes arrived
    // since the last wait; bytes already waiting do not report again. A stream reports once per
    // chunk, as a UART's receive FIFO does: the first byte wakes the wait, the rest is taken once
    // per gap of about four character times (at least 4 ms), and the chunk reports when 14 bytes,
    // a full queue or the event character are in, or when a gap passed without a byte. The answer to
    // a write is not held: until 256 bytes have come since the program last wrote, bytes report at once, so a
    // request and its reply keep the latency of single bytes. Modem-line, break and error events are reported
    // where the driver keeps interrupt counters (real UARTs, most USB adapters; not pseudo-terminals). False
    // when the device is closed or the mask is empty.
    bool waitCommEvent(uint32_t& events);

    // Test seam: the silence after which a held chunk reports, in place of the line's four
    // character times; zero goes back to those. A pending wait takes the new gap at once. With a
    // gap far longer than a test, whether a byte was held shows in the events it gives, not in how
    // quickly a busy machine runs the test.
    void setReceiveGap(std::chrono::microseconds gap);

    // Bytes waiting to be read and bytes not yet sent.
    bool queueCounts(uint32_t& inQueue, uint32_t& outQueue);

    // With wait, a read returns when count bytes have come or a read time-out ends it (all
    // time-outs zero: no time-out), a write when every byte went to the driver or the write
    // time-out ended it. Without wait, both move only what can be moved at once. The count moved
    // is returned; a device that went away moves nothing.
    int read(void* buffer, std::size_t count, bool wait);
    int write(const void* buffer, std::size_t count, bool wait);

    // True once a read saw the device go away (end of file, EIO or a hang-up).
    bool hungUp() const;
    // Called once, from the thread that noticed the hang-up (possibly the reader thread). It
    // must only hand the news on, never close the device itself.
    void setHangupHandler(std::function<void()> handler);

    // What the driver granted: the low-latency flag, and the modem-line counters.
    bool lowLatency() const { return lowLatency_; }
    bool reportsLineEvents() const { return hasCounters_; }
    // Rate the driver reports for the line now (0 when unknown).
    uint32_t actualBaudRate() const;

private:
    SerialDevice(int fd, int wakeFd, std::string path);
    bool enter();
    void leave();
    void wake();
    int readFromDriverLocked(char* buffer, std::size_t count); // with mutex_ held
    void noteHangupLocked(bool& report);
    void reportHangup();
    uint32_t lineEventsLocked();
    bool applyLines(const DCB& dcb);

    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int fd_;
    int wakeFd_;
    int closeFd_ = -1; // readable from the start of close() on, never drained
    int users_ = 0;
    bool closing_ = false;

    std::deque<char> received_;
    uint32_t inQueueSize_ = 4096;
    uint32_t outQueueSize_ = 4096;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    uint32_t mask_ = 0;
    uint64_t maskGeneration_ = 0;
    bool waiting_ = false;
    // Bytes the wait took in but has not reported yet: like a UART's receive FIFO, a stream
    // reports once per chunk (a trigger level or a short silence), not once per byte.
    uint32_t rxHeldBytes_ = 0;
    uint32_t rxSinceWrite_ = 0; // bytes taken in since the program last wrote
    bool rxHeldFlag_ = false;
    std::chrono::steady_clock::time_point rxLastByte_{};
    std::chrono::microseconds rxGap_{0}; // zero: the line's own
    bool txPending_ = false;
    bool hungUp_ = false;
    bool hangupReported_ = false;
    std::function<void()> hangupHandler_;

    bool lowLatency_ = false;
    bool hasCounters_ = false;
    int counters_[7] = {}; // cts, dsr, rng, dcd, brk, frame+overrun+parity+buf_overrun, modem bits
};

} // namespace platform
