// The test device simulator itself, driven by a bare client on the pty or the socket, so that the
// program's protocol tests can trust what it answers and records.

#include "tests/support/device_simulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

enum class Link { Pty, Tcp };

// Plain POSIX, nothing of the program: raw pty or TCP socket, with every read kept with its time.
class RawClient {
public:
    explicit RawClient(const DeviceSimulator& sim) {
        if (sim.isPty()) {
            fd_ = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0) return;
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        } else {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(sim.port());
            ::inet_pton(AF_INET, sim.address().c_str(), &sa.sin_addr);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            int one = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        }
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool ok() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void write(const Bytes& b) {
        std::size_t off = 0;
        while (off < b.size()) {
            ssize_t r = ::send(fd_, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (r < 0 && errno == ENOTSOCK) r = ::write(fd_, b.data() + off, b.size() - off);
            if (r > 0) {
                off += static_cast<std::size_t>(r);
            } else if (r < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                return;
            }
        }
    }
    // Up to n bytes, or what came before the time was up or the link went.
    Bytes read(std::size_t n, std::chrono::milliseconds timeout = 2000ms) {
        Bytes out;
        auto deadline = SimClock::now() + timeout;
        while (out.size() < n && !peerGone_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimClock::now());
            if (left.count() < 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            std::uint8_t buf[4096];
            ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
            if (r > 0) {
                reads.push_back({SimClock::now(), Bytes(buf, buf + r)});
                out.insert(out.end(), buf, buf + r);
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                peerGone_ = true;
            }
        }
        return out;
    }
    // Whatever arrives within the window.
    Bytes drain(std::chrono::milliseconds window) { return read(1 << 20, window); }
    bool peerGone() const { return peerGone_; }

    std::vector<Chunk> reads;

private:
    int fd_ = -1;
    bool peerGone_ = false;
};

std::unique_ptr<DeviceSimulator> startSim(Link link) {
    return link == Link::Pty ? DeviceSimulator::startPty()
                             : DeviceSimulator::startTcp(DeviceSimulator::loopbackAddressForProcess());
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes counting(std::size_t n, std::uint8_t from = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
    return b;
}

const Bytes ACK = DeviceSimulator::ackFrame();
const Bytes NAK = DeviceSimulator::rejectFrame();

class SimulatorLinks : public ::testing::TestWithParam<Link> {};

// Programming and then reading back: every frame, block and acknowledgement in order, the image
// written where the blocks say, the same bytes back, and a record that tells the steps apart.
TEST_P(SimulatorLinks, ProgramsAndReadsBackTheImage) {
    auto sim = startSim(GetParam());
    RawClient c(*sim);
    ASSERT_TRUE(c.ok());

    Bytes image(DeviceSimulator::kImageSize), setup = counting(DeviceSimulator::kSetupSize, 7);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 6));
    ASSERT_NE(image, sim->deviceImage());

    c.write(DeviceSimulator::frame(Operation::ProgramProm));
    ASSERT_EQ(c.read(2), ACK);
    for (std::size_t i = 0; i < 256; ++i) {
        c.write(slice(image, 64 * i, 64));
        ASSERT_EQ(c.read(2), ACK) << "image block " << i;
    }
    c.write(DeviceSimulator::frame(Operation::ProgramEeprom));
    ASSERT_EQ(c.read(2), ACK);
    for (std::size_t i = 0; i < 2; ++i) {
        c.write(slice(setup, 64 * i, 64));
        ASSERT_EQ(c.read(2), ACK) << "setup block " << i;
    }
    ASSERT_TRUE(sim->waitForSteps(260, 2000ms));
    EXPECT_EQ(sim->deviceImage(), image);
    EXPECT_EQ(sim->setupBlock(), setup);

    auto steps = sim->steps();
    ASSERT_EQ(steps.size(), 260u);
    EXPECT_EQ(steps[0].op, Operation::ProgramProm);
    EXPECT_EQ(steps[0].unit, Unit::Frame);
    EXPECT_EQ(steps[256].unit, Unit::Block);
    EXPECT_EQ(steps[256].index, 255);
    EXPECT_EQ(steps[257].op, Operation::ProgramEeprom);
    EXPECT_EQ(steps[259].index, 1);
    EXPECT_EQ(steps[259].number, 260);
    for (const auto& s : steps) {
        EXPECT_EQ(s.reply, ACK) << "step " << s.number;
        EXPECT_LE(s.arrived, s.replyStart);
        EXPECT_LE(s.replyStart, s.replyDone);
    }
    EXPECT_EQ(sim->receivedBytes().size(), 2 * 15 + 258 * 64u);

    sim->clearRecord();
    c.write(DeviceSimulator::frame(Operation::ReadProm));
    Bytes got;
    for (std::size_t i = 0; i < 256; ++i) {
        Bytes block = c.read(64);
        ASSERT_EQ(block.size(), 64u) << "image block " << i;
        got.insert(got.end(), block.begin(), block.end());
        c.write(i == 255 ? concat(ACK, DeviceSimulator::frame(Operation::ReadEeprom)) : ACK);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        Bytes block = c.read(64);
        ASSERT_EQ(block.size(), 64u) << "setup block " << i;
        got.insert(got.end(), block.begin(), block.end());
        c.write(ACK);
    }
    EXPECT_EQ(got, concat(image, setup));
    ASSERT_TRUE(sim->waitForSteps(260, 2000ms));
    EXPECT_TRUE(c.drain(100ms).empty()); // nothing after the last acknowledgement
    steps = sim->steps();
    ASSERT_EQ(steps.size(), 260u);
    EXPECT_EQ(steps[0].number, 1);
    EXPECT_EQ(steps[256].unit, Unit::Ack);
    EXPECT_EQ(steps[256].index, 255);
    EXPECT_TRUE(steps[256].reply.empty());
    EXPECT_EQ(steps[257].op, Operation::ReadEeprom);
    EXPECT_EQ(steps[257].reply, slice(setup, 0, 64));
    EXPECT_TRUE(steps[259].reply.empty());
}

// The device takes the link going away as the end of whatever it was doing, and starts afresh on
// the next connection or open.
TEST_P(SimulatorLinks, SeesTheProgramCloseAndComeBack) {
    auto sim = startSim(GetParam());
    {
        RawClient c(*sim);
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, 2000ms));
        c.write(DeviceSimulator::frame(Operation::FlashFont));
        ASSERT_EQ(c.read(2), ACK);
        c.write(counting(40)); // part of a block
    }
    ASSERT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::LinkClosed); }, 2000ms));
    EXPECT_FALSE(sim->linkOpen());
    EXPECT_TRUE(sim->hasEvent(EventKind::OperationAborted));

    RawClient again(*sim);
    ASSERT_TRUE(again.ok());
    again.write(DeviceSimulator::frame(Operation::FirmwareInfo));
    EXPECT_EQ(again.read(16).size(), 16u);
    ASSERT_TRUE(sim->waitForSteps(2, 1000ms));
    auto steps = sim->steps();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].op, Operation::FirmwareInfo);
}

INSTANTIATE_TEST_SUITE_P(, SimulatorLinks, ::testing::Values(Link::Pty, Link::Tcp),
                         [](const auto& info) { return info.param == Link::Pty ? "Pty" : "Tcp"; });

// The requests besides programming and read-back, each as an exchange of what the client sends and
// what must come back, and what the device keeps of it.
TEST(DeviceSimulator, AnswersEveryRequest) {
    auto sim = DeviceSimulator::startPty();
    Bytes setup = counting(128, 100);
    sim->setSetupBlock(setup);
    Bytes text = {'V', 'K', 'M', ' ', '2', '.', '1', 0, 'x'};
    sim->setFirmwareInfo(text);
    Bytes clock = counting(64, 0x30), video = counting(64, 0x80), font = counting(3584, 3),
          firmware = counting(16384, 9);

    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, Bytes>> exchange; // sent, expected answer
        std::function<void()> check;
    };
    auto blocks = [](Operation op, const Bytes& data) {
        std::vector<std::pair<Bytes, Bytes>> ex{{DeviceSimulator::frame(op), ACK}};
        for (std::size_t i = 0; i < data.size(); i += 64) ex.push_back({slice(data, i, 64), ACK});
        return ex;
    };
    Bytes paddedText = text;
    paddedText.resize(16, 0);
    std::vector<Case> cases = {
        {"device information",
         {{DeviceSimulator::frame(Operation::ReadEeprom), slice(setup, 0, 64)},
          {ACK, slice(setup, 64, 64)},
          {ACK, {}}},
         {}},
        {"firmware information", {{DeviceSimulator::frame(Operation::FirmwareInfo), paddedText}}, {}},
        {"fuses", {{DeviceSimulator::frame(Operation::SetFuses), ACK}}, {}},
        {"clock", blocks(Operation::SetClock, clock), [&] { EXPECT_EQ(sim->clockBlock(), clock); }},
        {"video", blocks(Operation::FlashVideo, video), [&] { EXPECT_EQ(sim->videoBlock(), video); }},
        {"character set", blocks(Operation::FlashFont, font), [&] { EXPECT_EQ(sim->fontImage(), font); }},
        // One page, and then a new request at once: the device takes the frame as one.
        {"firmware, one page",
         [&] {
             auto ex = blocks(Operation::FlashFirmware, firmware);
             ex.push_back({DeviceSimulator::frame(Operation::SetFuses), ACK});
             return ex;
         }(),
         [&] { EXPECT_EQ(sim->firmware(), firmware); }},
        {"unknown token", {{concat({0x1B}, Bytes(14, 'Q')), {}}}, {}},
    };
    RawClient c(*sim);
    ASSERT_TRUE(c.ok());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        for (std::size_t i = 0; i < k.exchange.size(); ++i) {
            c.write(k.exchange[i].first);
            const Bytes& want = k.exchange[i].second;
            Bytes got = want.empty() ? c.drain(100ms) : c.read(want.size());
            ASSERT_EQ(got, want) << "exchange " << i;
        }
        EXPECT_TRUE(c.drain(20ms).empty());
        if (k.check) k.check();
    }
    auto steps = sim->steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().op, Operation::Unknown);
    EXPECT_FALSE(sim->hasEvent(EventKind::StrayBytes));
}

// Bytes outside any frame are set aside, and a frame that comes a byte at a time still counts.
TEST(DeviceSimulator, FindsFramesAmongStrayBytes) {
    auto sim = DeviceSimulator::startPty();
    RawClient c(*sim);
    ASSERT_TRUE(c.ok());
    Bytes f = DeviceSimulator::frame(Operation::SetFuses);
    c.write({'x', 'y', 0x1B, 0x06, 0x1B, 'S', 'E'}); // junk, a stray ack, a frame broken off
    for (auto b : f) c.write({b});
    EXPECT_EQ(c.read(2), ACK);
    ASSERT_TRUE(sim->waitForSteps(1, 1000ms));
    auto steps = sim->steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].received, f);
    Bytes stray;
    for (const auto& e : sim->events())
        if (e.kind == EventKind::StrayBytes) stray.insert(stray.end(), e.bytes.begin(), e.bytes.end());
    EXPECT_EQ(stray, (Bytes{'x', 'y', 0x1B, 0x06, 0x1B, 'S', 'E'}));
}

// Each fault as the program will meet it. Steps of a read of the image: 1 = the frame (answer
// block 0), 2 = the acknowledgement of block 0 (answer block 1), ...
TEST(DeviceSimulator, InjectsFaults) {
    const Bytes prom = DeviceSimulator::frame(Operation::ReadProm);
    const Bytes program = DeviceSimulator::frame(Operation::ProgramProm);
    const Bytes image = DeviceSimulator::patternImage();
    auto block = [&](int i) { return slice(image, 64 * static_cast<std::size_t>(i), 64); };

    struct Case {
        const char* name;
        Fault fault;
        std::function<void(DeviceSimulator&, RawClient&)> run;
    };
    std::vector<Case> cases = {
        {"silence from the start", Fault::silence(Trigger::always()),
         [&](DeviceSimulator& sim, RawClient& c) {
             c.write(prom);
             EXPECT_TRUE(c.drain(200ms).empty());
             ASSERT_TRUE(sim.waitForSteps(1, 1000ms));
         }},
        {"silence after step 2", Fault::silence(Trigger::from(3)),
         [&](DeviceSimulator&, RawClient& c) {
             c.write(program);
             EXPECT_EQ(c.read(2), ACK);
             c.write(block(0));
             EXPECT_EQ(c.read(2), ACK);
             c.write(block(1));
             EXPECT_TRUE(c.drain(200ms).empty());
         }},
        {"rejection of image block 1", Fault::reject(Trigger::on(Operation::ProgramProm, 1)),
         [&](DeviceSimulator& sim, RawClient& c) {
             Bytes zero(64, 0);
             c.write(program);
             EXPECT_EQ(c.read(2), ACK);
             c.write(zero);
             EXPECT_EQ(c.read(2), ACK);
             c.write(zero);
             EXPECT_EQ(c.read(2), NAK);
             ASSERT_TRUE(sim.waitForSteps(3, 1000ms));
             EXPECT_EQ(slice(sim.deviceImage(), 64, 64), block(1)); // a rejected block is not kept
             EXPECT_EQ(slice(sim.deviceImage(), 0, 64), zero);
             EXPECT_TRUE(sim.hasEvent(EventKind::OperationAborted));
         }},
        {"a block in pieces", Fault::split(Trigger::step(2), {40}, 60ms),
         [&](DeviceSimulator& sim, RawClient& c) {
             c.write(prom);
             EXPECT_EQ(c.read(64), block(0));
             c.write(ACK);
             EXPECT_EQ(c.read(64), block(1));
             // How the reads fell depends on when the client ran; the writes show the pieces.
             ASSERT_TRUE(sim.waitForSteps(2, 1000ms));
             auto writes = sim.sent();
             ASSERT_GE(writes.size(), 2u);
             const Chunk& first = writes[writes.size() - 2];
             const Chunk& second = writes.back();
             EXPECT_EQ(first.bytes.size(), 40u);
             EXPECT_EQ(second.bytes.size(), 24u);
             EXPECT_GE(second.at - first.at, 60ms);
         }},
        {"a block joined with the next", Fault::join(Trigger::step(1)),
         [&](DeviceSimulator& sim, RawClient& c) {
             c.write(prom);
             EXPECT_EQ(c.read(128), concat(block(0), block(1)));
             c.write(ACK); // taken as the acknowledgement of block 1
             EXPECT_EQ(c.read(64), block(2));
             ASSERT_TRUE(sim.waitForSteps(2, 1000ms));
             EXPECT_EQ(sim.steps()[1].index, 1);
         }},
        {"an acknowledgement joined with the next", Fault::join(Trigger::step(1)),
         [&](DeviceSimulator&, RawClient& c) {
             c.write(program);
             EXPECT_EQ(c.read(4), concat(ACK, ACK));
             c.write(block(0)); // already answered
             EXPECT_TRUE(c.drain(150ms).empty());
             c.write(block(1));
             EXPECT_EQ(c.read(2), ACK);
         }},
        {"extra bytes in the same write", Fault::extra(Trigger::step(1), {1, 2, 3}),
         [&](DeviceSimulator& sim, RawClient& c) {
             c.write(DeviceSimulator::frame(Operation::SetFuses));
             EXPECT_EQ(c.read(5), (Bytes{0x1B, 0x06, 1, 2, 3}));
             ASSERT_TRUE(sim.waitForSteps(1, 1000ms));
             EXPECT_EQ(sim.sent().size(), 1u);
         }},
        {"extra bytes late", Fault::extra(Trigger::step(1), ACK, 120ms),
         [&](DeviceSimulator&, RawClient& c) {
             // Timed from before the request: the reply comes after it, the extra bytes 120 ms
             // after the reply, however late the client reads either.
             auto t = SimClock::now();
             c.write(DeviceSimulator::frame(Operation::SetFuses));
             EXPECT_EQ(c.read(2), ACK);
             EXPECT_EQ(c.read(2), ACK);
             EXPECT_GE(SimClock::now() - t, 120ms);
         }},
        {"late answer", Fault::delayed(Trigger::step(1), 200ms),
         [&](DeviceSimulator&, RawClient& c) {
             auto t = SimClock::now();
             c.write(DeviceSimulator::frame(Operation::SetFuses));
             EXPECT_EQ(c.read(2), ACK);
             EXPECT_GE(SimClock::now() - t, 200ms);
         }},
        {"device gone in the middle of a block", Fault::vanish(Trigger::step(3), 10),
         [&](DeviceSimulator& sim, RawClient& c) {
             c.write(prom);
             EXPECT_EQ(c.read(64), block(0));
             c.write(ACK);
             EXPECT_EQ(c.read(64), block(1));
             c.write(ACK);
             EXPECT_EQ(c.read(64), slice(block(2), 0, 10));
             EXPECT_TRUE(c.peerGone());
             EXPECT_TRUE(sim.hasEvent(EventKind::LinkDropped));
         }},
    };
    for (Link link : {Link::Pty, Link::Tcp}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (link == Link::Pty ? " (pty)" : " (tcp)"));
            auto sim = startSim(link);
            sim->addFault(k.fault);
            RawClient c(*sim);
            ASSERT_TRUE(c.ok());
            k.run(*sim, c);
            // A step is recorded once its answer is out, which may be just after the client saw it.
            unsigned bit = 1u << static_cast<unsigned>(k.fault.kind);
            EXPECT_TRUE(sim->waitUntil(
                [&] {
                    auto steps = sim->steps();
                    return std::any_of(steps.begin(), steps.end(),
                                       [&](const Step& s) { return s.faults & bit; });
                },
                1000ms))
                << "the fault never acted";
        }
    }
}

// Paced at 9600 baud, a frame of 15 bytes takes 15 byte times to come in and a block 64 to go out.
TEST(DeviceSimulator, PacesBothDirections) {
    auto sim = DeviceSimulator::startPty();
    sim->setBaud(9600);
    RawClient c(*sim);
    ASSERT_TRUE(c.ok());
    auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / 9600);
    auto t = SimClock::now();
    c.write(DeviceSimulator::frame(Operation::ReadProm));
    EXPECT_EQ(c.read(64), slice(DeviceSimulator::patternImage(), 0, 64));
    EXPECT_GE(SimClock::now() - t, byteTime * (15 + 64));
    ASSERT_TRUE(sim->waitForSteps(1, 1000ms));
    // Trickles out, not in one write (the simulator's writes; the client's reads depend on
    // when the client ran).
    EXPECT_GT(sim->sent().size(), 1u);
    auto s = sim->steps()[0];
    EXPECT_GE(s.arrived - t, byteTime * 15);
    EXPECT_GE(s.replyDone - s.arrived, byteTime * 64);
}

// Bytes on demand (the monitor): in pieces, in order; and lost when no program listens.
TEST(DeviceSimulator, StreamsBytesOnDemand) {
    auto sim = DeviceSimulator::startPty();
    sim->send({1, 2, 3});
    ASSERT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::NotSent); }, 2000ms));

    RawClient c(*sim);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, 2000ms));
    Bytes data = counting(40);
    sim->send(data, 16, 30ms);
    EXPECT_EQ(c.read(40), data);
    // How the reads fell depends on when the client ran; the simulator's writes show the pieces.
    ASSERT_TRUE(sim->waitUntil([&] { return sim->sent().size() >= 3; }, 2000ms));
    auto writes = sim->sent();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].bytes.size(), 16u);
    EXPECT_EQ(writes[1].bytes.size(), 16u);
    EXPECT_EQ(writes[2].bytes.size(), 8u);
    EXPECT_GE(writes[1].at - writes[0].at, 30ms);
    EXPECT_GE(writes[2].at - writes[1].at, 30ms);
    EXPECT_TRUE(sim->steps().empty());
}

// An operation left hanging is dropped after the idle time, so a late block is not taken as data.
TEST(DeviceSimulator, DropsAnOperationLeftIdle) {
    auto sim = DeviceSimulator::startPty();
    sim->setIdleReset(100ms);
    RawClient c(*sim);
    ASSERT_TRUE(c.ok());
    c.write(DeviceSimulator::frame(Operation::ProgramProm));
    EXPECT_EQ(c.read(2), ACK);
    ASSERT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::OperationAborted); }, 2000ms));
    Bytes before = sim->deviceImage();
    c.write(Bytes(64, 0x55));
    EXPECT_TRUE(c.drain(150ms).empty());
    EXPECT_EQ(sim->deviceImage(), before);
    EXPECT_EQ(sim->stepCount(), 1u);
}

// Over TCP the newest connection wins; the old one is closed.
TEST(DeviceSimulator, TcpServesTheNewestConnection) {
    auto sim = DeviceSimulator::startTcp(DeviceSimulator::loopbackAddressForProcess(1));
    RawClient first(*sim);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, 2000ms));
    RawClient second(*sim);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::ConnectionReplaced); }, 2000ms));
    first.drain(200ms);
    EXPECT_TRUE(first.peerGone());
    second.write(DeviceSimulator::frame(Operation::SetFuses));
    EXPECT_EQ(second.read(2), ACK);
}

} // namespace
