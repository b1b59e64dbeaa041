#include "platform/wsocket.h"

#include "platform/qt_glue.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;

namespace {
// Error codes of the session events: non-zero, from the system's error number.
unsigned short sessionError(int error) {
    return static_cast<unsigned short>(10000 + (error > 0 && error < 50000 ? error : EIO));
}
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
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
    dropTcp();
    delete context;
    delete socket_;
}

void TWSocket::Connect() {
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    dropTcp();
    bool ok = false;
    quint16 port = QString::fromStdString(Port).toUShort(&ok);
    if (Proto == "udp") {
        state_ = wsClosed;
        auto* udp = new QUdpSocket;
        socket_ = udp;
        quint16 localPort = QString::fromStdString(LocalPort).toUShort();
        QHostAddress local(QString::fromStdString(LocalAddr));
        if (!udp->bind(local.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : local, localPort,
                       QAbstractSocket::ShareAddress))
            throw ESocketException("Socket kann nicht gebunden werden: " + fromQ(udp->errorString()));
        QObject::connect(udp, &QUdpSocket::readyRead, udp, [this] { dataArrived(); });
        state_ = wsBound;
        return;
    }
    state_ = wsConnecting;
    context_ = new QObject;
    if (!ok || port == 0) {
        // An unusable port fails like an unreachable peer, through the events.
        later(&TWSocket::failAttempt, EINVAL);
        return;
    }
    in_addr address{};
    if (inet_aton(Addr.c_str(), &address)) {
        connectTo(address.s_addr, port);
        return;
    }
    QHostInfo::lookupHost(QString::fromStdString(Addr), context_, [this, port](const QHostInfo& info) {
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                connectTo(htonl(a.toIPv4Address()), port);
                return;
            }
        failAttempt(EHOSTUNREACH);
    });
}

void TWSocket::connectTo(unsigned long address, unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        later(&TWSocket::failAttempt, errno);
        return;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // no acknowledgement waits on Nagle
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = in_addr_t(address);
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
        if (context == context_) (this->*step)(error);
    });
}

void TWSocket::failAttempt(int error) {
    if (state_ != wsConnecting) return;
    dropTcp();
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
        unsent_.erase(0, std::size_t(n));
    }
    writeNotifier_->setEnabled(false);
}

void TWSocket::readable() {
    if (state_ != wsConnected) return;
    QObject* context = context_;
    ReadEvent event;
    ReadEvent* outer = readEvent_;
    readEvent_ = &event;
    if (OnDataAvailable) atBoundary([this] { OnDataAvailable(this, 0); });
    readEvent_ = outer;
    if (context != context_ || state_ != wsConnected) return; // the handler closed the connection
    if (!event.read) {
        // Nothing taken: either the peer has gone, or the data waits until the handler reads.
        char probe;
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
    dropTcp();
    closed(error ? sessionError(error) : 0);
}

void TWSocket::dropTcp() {
    // Called from the notifiers' own signals too: they go once control is back in the loop.
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    readNotifier_ = writeNotifier_ = nullptr;
    if (context_) context_->deleteLater();
    context_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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
    if (socket_) {
        QAbstractSocket* s = socket_;
        socket_ = nullptr;
        s->disconnect();
        s->abort();
        s->deleteLater();
    }
    if (!context_ && was != wsBound) return;
    dropTcp();
    state_ = wsClosed;
    if (was == wsConnected && OnSessionClosed) OnSessionClosed(this, 0);
}

int TWSocket::Send(const void* data, int length) {
    if (auto* udp = qobject_cast<QUdpSocket*>(socket_); udp && state_ == wsBound) {
        if (length <= 0) return 0;
        ++sendCount_;
        QHostAddress to(QString::fromStdString(Addr));
        return int(udp->writeDatagram(static_cast<const char*>(data), length, to,
                                      QString::fromStdString(Port).toUShort()));
    }
    if (fd_ < 0 || state_ != wsConnected) throw ESocketException("Socket nicht verbunden");
    if (length <= 0) return 0;
    ++sendCount_;
    const char* bytes = static_cast<const char*>(data);
    ssize_t n = 0;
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
            n = 0;
        }
    }
    unsent_.append(bytes + n, std::size_t(length - n));
    writeNotifier_->setEnabled(true);
    return length;
}

int TWSocket::Receive(void* buffer, int size) {
    if (size <= 0) return -1;
    if (auto* udp = qobject_cast<QUdpSocket*>(socket_)) {
        if (!udp->hasPendingDatagrams()) return -1;
        return int(udp->readDatagram(static_cast<char*>(buffer), size));
    }
    if (fd_ < 0 || state_ != wsConnected) return -1;
    ssize_t n = ::recv(fd_, buffer, std::size_t(size), MSG_DONTWAIT);
    int error = n < 0 ? errno : 0;
    if (readEvent_) {
        readEvent_->read = true;
        if (n == 0) readEvent_->peerGone = true;
        if (n < 0 && !wouldBlock(error)) readEvent_->error = error;
    } else if (n == 0 || (n < 0 && !wouldBlock(error))) {
        later(&TWSocket::lost, error);
    }
    if (!readNotifier_->isEnabled()) readNotifier_->setEnabled(true);
    return n <= 0 ? -1 : int(n);
}

void TWSocket::dataArrived() {
    dataEventQueued_ = false;
    QAbstractSocket* s = socket_;
    if (!s || !OnDataAvailable) return;
    auto* udp = qobject_cast<QUdpSocket*>(s);
    auto waiting = [&] {
        return udp ? (udp->hasPendingDatagrams() ? udp->pendingDatagramSize() + 1 : 0) : s->bytesAvailable();
    };
    qint64 before = waiting();
    atBoundary([this] { OnDataAvailable(this, 0); });
    // Data the handler left waiting gets an event of its own, as long as the handler reads.
    if (socket_ == s && !dataEventQueued_) {
        qint64 after = waiting();
        if (after > 0 && (udp ? true : after < before)) {
            dataEventQueued_ = true;
            QTimer::singleShot(0, s, [this] { dataArrived(); });
        }
    }
}
