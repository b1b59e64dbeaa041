#include "platform/wsocket.h"

#include "platform/qt_glue.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

using namespace platform;

TWSocket::TWSocket(TComponent* owner) : TComponent(owner) {}

TWSocket::~TWSocket() {
    OnSessionClosed = nullptr;
    OnSessionConnected = nullptr;
    OnDataAvailable = nullptr;
    delete socket_;
}

void TWSocket::Connect() {
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    bool ok = false;
    quint16 port = QString::fromStdString(Port).toUShort(&ok);
    if (Proto == "udp") {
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
    auto* tcp = new QTcpSocket;
    socket_ = tcp;
    state_ = wsConnecting;
    QObject::connect(tcp, &QTcpSocket::connected, tcp, [this, tcp] {
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1); // no acknowledgement waits on Nagle
        state_ = wsConnected;
        atBoundary([this] {
            if (OnSessionConnected) OnSessionConnected(this, 0);
        });
    });
    QObject::connect(tcp, &QTcpSocket::errorOccurred, tcp, [this](QAbstractSocket::SocketError error) {
        unsigned short code = static_cast<unsigned short>(10000 + int(error) + 1);
        if (state_ == wsConnecting) {
            // A failed attempt: reported as such, then as closed.
            state_ = wsClosed;
            atBoundary([&] {
                if (OnSessionConnected) OnSessionConnected(this, code);
            });
            closed(code);
        } else if (state_ == wsConnected && error == QAbstractSocket::RemoteHostClosedError) {
            // The disconnected signal reports it.
        }
    });
    QObject::connect(tcp, &QTcpSocket::disconnected, tcp, [this] {
        if (state_ == wsConnected) closed(0);
    });
    QObject::connect(tcp, &QTcpSocket::readyRead, tcp, [this] { dataArrived(); });
    if (!ok) {
        // An unusable port fails like an unreachable peer, through the events.
        QTimer::singleShot(0, tcp, [tcp] { emit tcp->errorOccurred(QAbstractSocket::HostNotFoundError); });
        return;
    }
    tcp->connectToHost(QString::fromStdString(Addr), port);
}

void TWSocket::closed(unsigned short error) {
    state_ = wsClosed;
    atBoundary([&] {
        if (OnSessionClosed) OnSessionClosed(this, error);
    });
}

void TWSocket::Close() {
    if (!socket_) return;
    TSocketState was = state_;
    state_ = wsClosed;
    QAbstractSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect();
    s->abort();
    s->deleteLater();
    if (was == wsConnected && OnSessionClosed) OnSessionClosed(this, 0);
}

int TWSocket::Send(const void* data, int length) {
    if (!socket_ || (state_ != wsConnected && state_ != wsBound))
        throw ESocketException("Socket nicht verbunden");
    if (length <= 0) return 0;
    ++sendCount_;
    qint64 written;
    if (auto* udp = qobject_cast<QUdpSocket*>(socket_)) {
        QHostAddress to(QString::fromStdString(Addr));
        written = udp->writeDatagram(static_cast<const char*>(data), length, to,
                                     QString::fromStdString(Port).toUShort());
    } else {
        written = socket_->write(static_cast<const char*>(data), length);
        socket_->flush();
    }
    return int(written);
}

int TWSocket::Receive(void* buffer, int size) {
    if (!socket_ || size <= 0) return -1;
    if (auto* udp = qobject_cast<QUdpSocket*>(socket_)) {
        if (!udp->hasPendingDatagrams()) return -1;
        return int(udp->readDatagram(static_cast<char*>(buffer), size));
    }
    qint64 n = socket_->read(static_cast<char*>(buffer), size);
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
