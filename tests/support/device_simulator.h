#pragma once

// The device side of the command protocol, for tests and benchmarks. It runs on a thread of its own
// and answers over a pseudo-terminal (the serial link) or over TCP on a loopback address, port 4712.
// It knows the protocol from the device's point of view only and shares no code with the program,
// so a test against it checks the program's bytes on the wire, not the program against itself.
//
// Exchange steps are numbered from 1 in the order the device handles them. Each command frame, each
// 64-byte block the device receives and each acknowledgement it receives for a block it sent is one
// step. Programming is 260 steps (frame, image blocks 0-255, EEPROM frame, setup blocks 0-1), a
// read-back 260 too (frame, acknowledgements of image blocks 0-255, EEPROM frame, acknowledgements
// of setup blocks 0-1), device information 3 (frame, two acknowledgements). A step enters the
// record once its answer is written, which can be a moment after the program has read it: wait for
// it with waitForSteps / waitUntil rather than reading the record at once.
//
// How the device behaves where the program cannot tell: it acknowledges every block it takes, the
// clock and video blocks too; a firmware upload ends after 512 blocks, or earlier when a known
// command frame comes where a block would begin or the link closes; an operation ends when the link
// closes, when a known frame comes in its place, or when nothing moved either way for the idle time;
// a silenced step still moves the device on; a rejected block is not kept.

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using SimClock = std::chrono::steady_clock;

// What a command frame asks the device to do.
enum class Operation {
    ProgramProm,   // "SEI8446OBXJojf": acknowledge, then take 256 image blocks
    ProgramEeprom, // "VKM2000EEPRxxx": acknowledge, then take the 2 setup blocks
    ReadEeprom,    // "DDFEGULVBFaiav": send the 2 setup blocks, each after the previous one's ack
    ReadProm,      // "PROMREADvkmxxx": send the 256 image blocks likewise
    SetFuses,      // "FUSESETVKMxxxx": acknowledge
    FlashFont,     // "RLXFLASHFONTxx": acknowledge, then take 56 character set blocks
    FlashVideo,    // "RLXFLASHVIDEOx": acknowledge, then take the video settings block
    FlashFirmware, // "VKMFLASHFIRMxx": acknowledge, then take up to 512 firmware blocks
    SetClock,      // "TIMERLXxxxxxxx": acknowledge, then take the clock block
    FirmwareInfo,  // "VKMFIRMINFOxxx": send the 16-byte firmware text
    Unknown,       // a frame with a token the device does not know: no answer
};

enum class Unit {
    Frame, // a 15-byte command frame
    Block, // a 64-byte block received
    Ack,   // the acknowledgement of a block the device sent
};

struct Step {
    int number = 0;
    Operation op = Operation::Unknown;
    Unit unit = Unit::Frame;
    int index = -1;                  // block number within the operation; -1 for the frame
    Bytes received;                  // the frame, block or acknowledgement as it came
    Bytes reply;                     // every byte actually sent for this step, faults applied
    SimClock::time_point arrived;    // last byte of the unit in (on the paced line when pacing)
    SimClock::time_point replyStart; // first byte of the reply written (= arrived when none)
    SimClock::time_point replyDone;  // last byte of the reply written (= arrived when none)
    unsigned faults = 0;             // bit (1 << FaultKind) for every fault that acted
};

enum class EventKind {
    LinkOpened,         // the program opened the pty slave, or a TCP connection was accepted
    LinkClosed,         // the program closed the pty slave or the TCP connection
    LinkDropped,        // the device closed the link (vanish fault or dropLink)
    ConnectionReplaced, // a new TCP connection came while one was up; the old one was closed
    StrayBytes,         // bytes that belong to no frame or exchange (bytes holds them)
    OperationAborted,   // an operation ended early: rejection, a new frame, the link closed, idle time
    RawSent,            // bytes sent on the test's demand (send)
    NotSent,            // bytes that could not go out: no program on the link, or a write failed
};

struct Event {
    EventKind kind;
    SimClock::time_point at;
    Bytes bytes;
    std::string note;
};

// One read from the link or one write to it.
struct Chunk {
    SimClock::time_point at;
    Bytes bytes;
};

enum class FaultKind {
    Silence, // no byte for the step
    Reject,  // 0x1B 0x15 in place of the reply; the operation ends on the device side
    Split,   // the reply in pieces with pauses between them
    Join,    // the reply sent together with the next one; the next step is then not answered
    Extra,   // bytes after the reply, in the same write or after a pause
    Vanish,  // the link goes away (pty master or TCP connection closed) in place of the reply
    Delay,   // the reply goes out late
};

// Which steps a fault acts on: a range of step numbers, optionally narrowed to an operation and
// a block number within it (-1 = the command frame).
struct Trigger {
    int first = 1;
    int last = INT_MAX;
    std::optional<Operation> op;
    std::optional<int> index;

    static Trigger step(int n) { return {n, n, {}, {}}; }
    static Trigger from(int n) { return {n, INT_MAX, {}, {}}; }
    static Trigger always() { return {}; }
    static Trigger on(Operation op, int index) { return {1, INT_MAX, op, index}; }
    static Trigger onEvery(Operation op) { return {1, INT_MAX, op, {}}; }
    bool matches(const Step& s) const;
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    Trigger when;
    std::vector<std::size_t> pieces;    // Split: sizes of the leading pieces; the rest is the last piece
    Bytes bytes;                        // Extra: what follows the reply
    std::chrono::milliseconds gap{30};  // Split: pause between pieces; Extra: 0 = same write
    std::chrono::milliseconds delay{0}; // Delay
    std::size_t keepBytes = 0;          // Vanish: bytes of the reply still sent before the link goes
    bool abortive = false;              // Vanish over TCP: reset instead of an orderly close

    static Fault of(FaultKind kind, Trigger t) {
        Fault f;
        f.kind = kind;
        f.when = t;
        return f;
    }
    static Fault silence(Trigger t) { return of(FaultKind::Silence, t); }
    static Fault reject(Trigger t) { return of(FaultKind::Reject, t); }
    static Fault split(Trigger t, std::vector<std::size_t> pieces,
                       std::chrono::milliseconds gap = std::chrono::milliseconds(30));
    static Fault join(Trigger t) { return of(FaultKind::Join, t); }
    static Fault extra(Trigger t, Bytes bytes, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
    static Fault vanish(Trigger t, std::size_t keepBytes = 0, bool abortive = false);
    static Fault delayed(Trigger t, std::chrono::milliseconds delay);
};

class DeviceSimulator {
public:
    static constexpr std::size_t kImageSize = 16384;
    static constexpr std::size_t kSetupSize = 128;
    static constexpr std::size_t kBlockSize = 64;
    static constexpr std::size_t kFrameSize = 15;
    static constexpr std::size_t kFontSize = 3584;
    static constexpr std::size_t kFirmwareInfoSize = 16;
    static constexpr std::uint16_t kTcpPort = 4712;

    // A fresh pseudo-terminal; the program opens slavePath() as its serial port.
    static std::unique_ptr<DeviceSimulator> startPty();
    // Listens on address:port (a 127.0.0.0/8 address; anything else is refused).
    static std::unique_ptr<DeviceSimulator> startTcp(const std::string& address,
                                                     std::uint16_t port = kTcpPort);

    // A loopback address of this process alone (from its pid), so tests in parallel processes
    // each have their own port 4712. slot 0..2 gives further distinct addresses.
    static std::string loopbackAddressForProcess(int slot = 0);
    static Bytes frame(Operation op); // ESC and the token
    static std::string token(Operation op);
    static Bytes ackFrame() { return {0x1B, 0x06}; }
    static Bytes rejectFrame() { return {0x1B, 0x15}; }

    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    bool isPty() const { return pty_; }
    const std::string& slavePath() const { return slavePath_; } // pty only
    const std::string& address() const { return address_; }     // TCP only
    std::uint16_t port() const { return port_; }
    // A symlink at linkPath to the pty slave (for a COMn folder); removed with the simulator.
    void linkAs(const std::string& linkPath);

    // What the device holds. Programming writes into the image and setup block; a read-back and
    // device information send them.
    void setDeviceImage(std::span<const std::uint8_t> image); // 16384 bytes
    void setSetupBlock(std::span<const std::uint8_t> setup);  // 128 bytes
    void setFirmwareInfo(std::span<const std::uint8_t> text); // up to 16 bytes, NUL-padded
    Bytes deviceImage() const;
    Bytes setupBlock() const;
    Bytes fontImage() const;     // the last character set taken (3584 bytes, zero before any)
    Bytes firmware() const;      // the blocks of the last firmware upload, in order
    Bytes clockBlock() const;    // the last clock block (empty before any)
    Bytes videoBlock() const;    // the last video settings block (empty before any)
    static Bytes patternImage(); // the image a fresh simulator holds: no two blocks alike
    static Bytes patternSetup();

    // Faults act from the next step on; every fault whose trigger matches a step acts on it.
    void addFault(const Fault& f);
    void clearFaults();
    // Sends at this rate, and takes the program's bytes as arriving no faster (10 bit times per
    // byte). 0 = as fast as the link goes.
    void setBaud(int baud);
    // An operation left waiting this long with no byte either way is dropped (0 = never).
    void setIdleReset(std::chrono::milliseconds ms);

    // Bytes to the program outside any exchange (the monitor, late bytes), in pieces of `chunk`
    // bytes with `gap` between them (chunk 0 = one write). Sent by the simulator's thread.
    void send(Bytes bytes, std::size_t chunk = 0,
              std::chrono::milliseconds gap = std::chrono::milliseconds(0));
    // The device goes away now (pty: master closed for good; TCP: the connection closed).
    void dropLink(bool abortive = false);

    // The record. Copies; safe while the simulator runs.
    std::vector<Chunk> received() const;
    Bytes receivedBytes() const;
    std::vector<Chunk> sent() const;
    Bytes sentBytes() const;
    std::vector<Step> steps() const;
    std::vector<Event> events() const;
    std::size_t stepCount() const;
    bool hasEvent(EventKind kind) const;
    bool linkOpen() const; // the program has the pty open / a TCP connection is up
    // Forgets the record and numbers steps from 1 again; faults and contents stay.
    void clearRecord();

    // Polls `done` (which may call the accessors above) every millisecond until it holds or the
    // time is up. For threads that need not run an event loop meanwhile.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;
    bool waitForSteps(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    DeviceSimulator() = default;

    enum class Mode { Command, Receive, Send };
    struct Session {
        Mode mode = Mode::Command;
        Operation op = Operation::Unknown;
        int expected = 0;      // blocks to take or to send
        int done = 0;          // Receive: blocks taken; Send: blocks sent
        bool answered = false; // Receive: the next block was acknowledged ahead (join)
        Bytes pending;
        std::vector<SimClock::time_point> pendingTimes;
    };
    struct Command {
        enum { Send, Drop } kind;
        Bytes bytes;
        std::size_t chunk = 0;
        std::chrono::milliseconds gap{0};
        bool abortive = false;
    };

    void start();
    void run();
    void serviceCommands();
    void pollPty(int timeoutMs);
    void pollTcp(int timeoutMs);
    bool readLink(int fd);
    void linkClosedByPeer(const char* note);
    void closeLink(bool abortive, const char* note);
    void resetSession(const char* why);
    void takeBytes(const std::uint8_t* data, std::size_t n, SimClock::time_point at);
    bool handleOne();
    void handleFrame(const Bytes& f, SimClock::time_point arrived);
    void handleBlock(const Bytes& b, SimClock::time_point arrived);
    void handleAck(const Bytes& a, SimClock::time_point arrived);
    void consume(std::size_t n);
    void stray(std::size_t n);
    void abortOperation(const std::string& why);
    Bytes blockToSend(Operation op, int index) const;
    void storeBlock(Operation op, int index, const Bytes& b);
    void clearFirmware();
    // Applies the faults to the normal reply and writes it. next() yields the following reply
    // ahead of time for a join (empty optional when there is none).
    void respond(Step step, Bytes reply, const std::function<std::optional<Bytes>()>& next);
    bool writeReply(const Bytes& bytes, SimClock::time_point* firstAt);
    bool writeAll(const std::uint8_t* data, std::size_t n);
    bool sleepUntil(SimClock::time_point t);
    bool peerPresent();
    void note(EventKind kind, Bytes bytes = {}, std::string text = {});
    void checkIdle();
    SimClock::duration byteTime() const;

    bool pty_ = false;
    std::string slavePath_;
    std::string address_;
    std::uint16_t port_ = 0;
    std::string symlink_;

    // Only the simulator's thread touches these after start.
    int masterFd_ = -1;
    int listenFd_ = -1;
    int connFd_ = -1;
    int wakeFd_ = -1;
    bool slaveOpen_ = false;
    bool linkGone_ = false;
    Session session_;
    SimClock::time_point lastActivity_{};
    SimClock::time_point rxLineFree_{};
    SimClock::time_point txLineFree_{};

    std::atomic<bool> stop_{false};
    std::atomic<bool> linkUp_{false};
    std::thread thread_;

    mutable std::mutex mu_;
    Bytes image_ = patternImage();
    Bytes setup_ = patternSetup();
    Bytes firmwareInfo_;
    Bytes font_ = Bytes(kFontSize, 0);
    Bytes firmware_;
    Bytes clock_;
    Bytes video_;
    std::vector<Fault> faults_;
    int baud_ = 0;
    std::chrono::milliseconds idleReset_{1500};
    std::deque<Command> commands_;
    int nextStep_ = 1;
    std::vector<Chunk> rx_;
    std::vector<Chunk> tx_;
    std::vector<Step> steps_;
    std::vector<Event> events_;
};

} // namespace testsupport
