/*
 * Runs a TCP client or UDP socket directly on a non-blocking descriptor, watched by Qt socket
 * notifiers that belong to a per-connection context_ object. Connect either binds a UDP socket at
 * once or starts a TCP connect, and writable completes it. After that, writable flushes unsent_
 * and readable raises OnDataAvailable. Handlers are called through atBoundary. While a data event
 * runs, Receive records in readEvent_ what it found, so readable can tell a silent handler from a
 * vanished peer. Failures found outside the event loop are queued with later, which skips them
 * once the context has been replaced or dropped.
 */
#include "platform/wsocket.h"

#include "platform/netinfo.h"
#include "platform/qt_glue.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;

namespace {
// Error codes of the session events: non-zero, from the system's error number.
unsigned short sessionError(int error) {
    // Any error outside 1..49999, including 0, becomes 10000 + EIO, so the code is never 0 and
    // never exceeds 59999, which fits an unsigned short.
    return static_cast<unsigned short>(10000 + (error > 0 && error < 50000 ? error : EIO));
}
// Four decimal numbers up to 255 between dots; a leading zero is just a zero ("010" is ten).
bool dottedDecimal(const String& text, std::uint32_t& address) {
    address = 0;
    int parts = 0;
    std::size_t at = 0;
    for (;;) {
        unsigned value = 0;
        std::size_t digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            value = value * 10 + unsigned(text[at] - '0');
            // Rejects at once on "256", before any further digits can overflow value.
            if (value > 255) return false;
        }
        // An empty part, as in "1..2.3" or a trailing dot, fails here.
        if (digits == 0) return false;
        address = address << 8 | value;
        // Text after the fourth number fails, so "1.2.3.4.5" is rejected.
        if (++parts == 4) return at == text.size();
        if (at >= text.size() || text[at] != '.') return false;
        ++at;
    }
}
bool wouldBlock(int error) {
    // EINTR is treated like a full buffer, so the caller waits for the next readiness instead of
    // reporting an error.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

constexpr const char* BROADCAST_ADDRESS = "255.255.255.255";

// A datagram to 255.255.255.255, once out of each interface that broadcasts reach devices on.
// Returns the length when any send went out, else -1.
int sendToEveryInterface(int fd, const void* data, int length, unsigned short port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::vector<int> indexes = broadcastInterfaceIndexes(ipv4Interfaces());
    if (indexes.empty()) {
        // No interface up at all: the system's own choice, which is most likely none.
        ssize_t n = ::sendto(fd, data, std::size_t(length), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&to), sizeof to);
        return n < 0 ? -1 : int(n);
    }
    // The result is the full length if at least one interface took the whole datagram, even when
    // others failed.
    int sent = -1;
    for (int index : indexes) {
        iovec io{const_cast<void*>(data), std::size_t(length)};
        // CMSG_SPACE includes the padding, and the alignment lets CMSG_FIRSTHDR point into the
        // array.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = index; // out of this interface, whatever the routes say
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        if (::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL) == length) sent = length;
    }
    return sent;
}
} // namespace

// What a data event's handler found when it read.
struct TWSocket::ReadEvent {
    bool read = false;
    bool peerGone = false;
    int error = 0;
};

TWSocket::TWSocket(TComponent* owner) : TComponent(owner) {}

TWSocket::~TWSocket() {
    OnSessionClosed = nullptr;
    OnSessionConnected = nullptr;
    OnDataAvailable = nullptr;
    // Nothing queued for this connection may run once the component is gone.
    QObject* context = context_;
    dropSocket();
    delete context;
}

void TWSocket::Connect() {
    // Any previous socket, context and queued data are discarded first, so calling Connect again
    // starts clean.
    dropSocket();
    bool ok = false;
    quint16 port = QString::fromStdString(Port).toUShort(&ok);
    if (Proto == "udp") {
        // Set before bindUdp, so a bind that throws leaves the socket closed. UDP failures arrive
        // as exceptions, not events.
        state_ = wsClosed;
        bindUdp();
        return;
    }
    state_ = wsConnecting;
    // Created before any later call, because later ties its queued step to this context.
    context_ = new QObject;
    if (!ok || port == 0) {
        // An unusable port fails like an unreachable peer, through the events.
        later(&TWSocket::failAttempt, EINVAL);
        return;
    }
    if (Addr.find_first_not_of("0123456789.") == String::npos) {
        // Numbers are never looked up as a name: the C routines would read "010" as octal.
        std::uint32_t address = 0;
        if (!dottedDecimal(Addr, address)) {
            later(&TWSocket::failAttempt, EINVAL);
            return;
        }
        connectTo(htonl(address), port);
        return;
    }
    // The callback is bound to context_, so a Close or reconnect before the answer arrives deletes
    // the context and the callback never runs. Only the first IPv4 address is tried.
    QHostInfo::lookupHost(QString::fromStdString(Addr), context_, [this, port](const QHostInfo& info) {
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                connectTo(htonl(a.toIPv4Address()), port);
                return;
            }
        failAttempt(EHOSTUNREACH);
    });
}

void TWSocket::bindUdp() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw ESocketException("Socket kann nicht angelegt werden: " + String(std::strerror(errno)));
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (Addr == BROADCAST_ADDRESS) ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // A LocalPort that is not a number parses as 0, letting the system choose the port.
    local.sin_port = htons(QString::fromStdString(LocalPort).toUShort());
    // A LocalAddr that inet_aton cannot read binds to every local address.
    if (!inet_aton(LocalAddr.c_str(), &local.sin_addr)) local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        String reason = std::strerror(errno);
        // The reason is copied before dropSocket, whose close may change errno.
        dropSocket();
        throw ESocketException("Socket kann nicht gebunden werden: " + reason);
    }
    context_ = new QObject;
    readNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, context_);
    QObject::connect(readNotifier_, &QSocketNotifier::activated, context_, [this] { readable(); });
    state_ = wsBound;
}

void TWSocket::connectTo(unsigned long address, unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        // Even immediate failures go through later, so the outcome always arrives from the loop
        // and never inside Connect.
        later(&TWSocket::failAttempt, errno);
        return;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // no acknowledgement waits on Nagle
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = in_addr_t(address);
    // EINPROGRESS is the normal answer of a non-blocking connect.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
        later(&TWSocket::failAttempt, errno);
        return;
    }
    // Writable means connected, or failed (SO_ERROR tells); either way it comes as an event.
    writeNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, context_);
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, context_, [this] { writable(); });
}

void TWSocket::later(void (TWSocket::*step)(int), int error) {
    QObject* context = context_;
    QTimer::singleShot(0, context, [this, context, step, error] {
        // Runs only if the connection that queued the step is still the current one.
        if (context == context_) (this->*step)(error);
    });
}

void TWSocket::failAttempt(int error) {
    // Only a pending attempt can fail, so a late or repeated failure is ignored.
    if (state_ != wsConnecting) return;
    // The socket is gone before the handlers run, so they may call Connect again.
    dropSocket();
    state_ = wsClosed;
    unsigned short code = sessionError(error);
    // A failed attempt: reported as such, then as closed.
    atBoundary([&] {
        if (OnSessionConnected) OnSessionConnected(this, code);
    });
    closed(code);
}

void TWSocket::writable() {
    if (state_ == wsConnecting) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error != 0) {
            failAttempt(error);
            return;
        }
        // Writes stay off until Send queues bytes, since a connected socket is almost always
        // writable.
        writeNotifier_->setEnabled(false);
        readNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, context_);
        QObject::connect(readNotifier_, &QSocketNotifier::activated, context_, [this] { readable(); });
        state_ = wsConnected;
        atBoundary([this] {
            if (OnSessionConnected) OnSessionConnected(this, 0);
        });
        return;
    }
    if (state_ != wsConnected) return;
    while (!unsent_.empty()) {
        ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (wouldBlock(errno)) return;
            lost(errno);
            return;
        }
        // A partial write drops the sent prefix; with 10 bytes queued and 4 sent, 6 remain for the
        // next readiness.
        unsent_.erase(0, std::size_t(n));
    }
    writeNotifier_->setEnabled(false);
}

// Runs OnDataAvailable once; false when the handler closed or replaced the socket.
bool TWSocket::deliverDataEvent(ReadEvent& event) {
    const TSocketState before = state_;
    QObject* context = context_;
    // Saved and restored, so a nested data event gets its own record and the outer one keeps its
    // record afterwards.
    ReadEvent* outer = readEvent_;
    readEvent_ = &event;
    if (OnDataAvailable) atBoundary([this] { OnDataAvailable(this, 0); });
    readEvent_ = outer;
    // Close nulls context_ and a reconnect replaces it, so either change reports that the socket
    // must not be touched further.
    return context == context_ && state_ == before;
}

void TWSocket::readable() {
    if (state_ != wsBound && state_ != wsConnected) return;
    ReadEvent event;
    // Captured before the handler runs, since the handler may close or reconnect.
    const bool datagrams = state_ == wsBound;
    if (!deliverDataEvent(event)) return;
    if (datagrams) {
        // One event per readiness; a handler that reads nothing hears again once it reads.
        if (!event.read) readNotifier_->setEnabled(false);
        return;
    }
    if (!event.read) {
        // Nothing taken: either the peer has gone, or the data waits until the handler reads.
        char probe;
        // A peek of 0 bytes means the peer shut down. A positive peek means data waits, so
        // notifications pause until the handler reads.
        ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            event.peerGone = true;
        else if (n < 0 && !wouldBlock(errno))
            event.error = errno;
        else if (n > 0)
            readNotifier_->setEnabled(false);
    }
    if (event.peerGone || event.error) lost(event.error);
}

void TWSocket::lost(int error) {
    if (state_ != wsConnected) return;
    dropSocket();
    // A peer that closed normally reports 0, and a system error reports its session code.
    closed(error ? sessionError(error) : 0);
}

void TWSocket::dropSocket() {
    // Called from the notifiers' own signals too: they go once control is back in the loop.
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    readNotifier_ = writeNotifier_ = nullptr;
    if (context_) context_->deleteLater();
    context_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Data not yet written is discarded with the connection.
    unsent_.clear();
}

void TWSocket::closed(unsigned short error) {
    state_ = wsClosed;
    atBoundary([&] {
        if (OnSessionClosed) OnSessionClosed(this, error);
    });
}

void TWSocket::Close() {
    TSocketState was = state_;
    // Nothing is open, so there is nothing to report. A bound UDP socket is closed anyway.
    if (!context_ && was != wsBound) return;
    dropSocket();
    state_ = wsClosed;
    // Called directly, not through atBoundary. A pending attempt closes silently, without a
    // connect or close event.
    if (was == wsConnected && OnSessionClosed) OnSessionClosed(this, 0);
}

int TWSocket::Send(const void* data, int length) {
    if (state_ == wsBound && fd_ >= 0) {
        if (length <= 0) return 0;
        // Counted before the outcome of the send is known.
        ++sendCount_;
        // Port is parsed again on each call; text that is not a number gives port 0.
        quint16 port = QString::fromStdString(Port).toUShort();
        if (Addr == BROADCAST_ADDRESS) return sendToEveryInterface(fd_, data, length, port);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        if (!inet_aton(Addr.c_str(), &to.sin_addr)) return -1;
        ssize_t n = ::sendto(fd_, data, std::size_t(length), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&to), sizeof to);
        return n < 0 ? -1 : int(n);
    }
    if (fd_ < 0 || state_ != wsConnected) throw ESocketException("Socket nicht verbunden");
    if (length <= 0) return 0;
    ++sendCount_;
    const char* bytes = static_cast<const char*>(data);
    ssize_t n = 0;
    // Writes directly only when nothing is queued, so bytes cannot overtake earlier queued ones.
    if (unsent_.empty()) {
        n = ::send(fd_, bytes, std::size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == length) return length;
        if (n < 0) {
            if (!wouldBlock(errno)) {
                // The connection has gone; its end is reported from the event loop, not from
                // inside the caller's write.
                later(&TWSocket::lost, errno);
                return -1;
            }
            // A full buffer queues the whole block.
            n = 0;
        }
    }
    // For example, with length 100 and 30 bytes sent, 70 are queued and the call still returns
    // 100.
    unsent_.append(bytes + n, std::size_t(length - n));
    writeNotifier_->setEnabled(true);
    return length;
}

int TWSocket::Receive(void* buffer, int size) {
    if (size <= 0) return -1;
    if (state_ == wsBound && fd_ >= 0) {
        ssize_t n = ::recv(fd_, buffer, std::size_t(size), MSG_DONTWAIT);
        // Tells readable that the handler read, so the notifier stays enabled.
        if (readEvent_) readEvent_->read = true;
        if (!readNotifier_->isEnabled()) readNotifier_->setEnabled(true);
        // An empty datagram also yields -1.
        return n <= 0 ? -1 : int(n);
    }
    if (fd_ < 0 || state_ != wsConnected) return -1;
    ssize_t n = ::recv(fd_, buffer, std::size_t(size), MSG_DONTWAIT);
    int error = n < 0 ? errno : 0;
    // Inside a data event, the end of the connection is left to readable, which acts after the
    // handler returns.
    if (readEvent_) {
        readEvent_->read = true;
        if (n == 0) readEvent_->peerGone = true;
        if (n < 0 && !wouldBlock(error)) readEvent_->error = error;
    } else if (n == 0 || (n < 0 && !wouldBlock(error))) {
        // Outside a data event, the loss is reported later from the event loop, not inside the
        // caller's read.
        later(&TWSocket::lost, error);
    }
    if (!readNotifier_->isEnabled()) readNotifier_->setEnabled(true);
    return n <= 0 ? -1 : int(n);
}
