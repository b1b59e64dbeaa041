// An event-driven socket: a TCP client or a UDP socket whose events arrive on the GUI thread.
#pragma once

#include "platform/component.h"
#include "platform/sysutils.h"

#include <string>

class QObject;
class QSocketNotifier;

enum TSocketState { wsClosed, wsConnecting, wsConnected, wsBound };

class ESocketException : public Exception {
public:
    using Exception::Exception;
};

using TSessionEvent = std::function<void(TObject* sender, unsigned short errorCode)>;

class TWSocket : public TComponent {
public:
    explicit TWSocket(TComponent* owner);
    ~TWSocket() override;

    String Addr;
    String Port;
    String Proto = "tcp";
    String LocalAddr = "0.0.0.0";
    String LocalPort = "0";
    bool LineMode = false;
    bool MultiThreaded = false;

    TSessionEvent OnSessionConnected; // once per attempt; 0 = connected
    TSessionEvent OnSessionClosed;    // every end of a connection, and after a failed attempt
    // TCP: once per readiness, again while the handler leaves data it has begun to read; UDP: once
    // per readiness, again while datagrams wait. A handler that reads nothing hears of the waiting
    // data again only once it reads.
    TSessionEvent OnDataAvailable;

    TSocketState State() const { return state_; }
    // How many Send calls have written, over the component's life.
    unsigned long long SendCount() const { return sendCount_; }

    // TCP: starts connecting (the outcome arrives as OnSessionConnected). A dotted address is
    // four decimal numbers up to 255 (leading zeros change nothing); other text of digits and
    // dots fails; a name is looked up first. UDP: opens and binds the socket, with
    // broadcasting when Addr is the broadcast address.
    void Connect();
    // Ends the connection; OnSessionClosed runs during the call when a connection was up.
    void Close();
    // Sends in one write (TCP: what the connection cannot take at once follows as it can). A UDP
    // datagram to 255.255.255.255 goes out of every interface that reaches a link's devices.
    // Raises ESocketException without a connection (TCP) or socket (UDP).
    int Send(const void* data, int length);
    // Takes up to `size` waiting bytes (one datagram for UDP); 0 or less when none.
    int Receive(void* buffer, int size);

private:
    struct ReadEvent;
    void closed(unsigned short error);
    void bindUdp();
    void connectTo(unsigned long address, unsigned short port);
    void failAttempt(int error);
    void writable();
    void readable();
    bool deliverDataEvent(ReadEvent& event);
    void lost(int error);
    void later(void (TWSocket::*step)(int), int error);
    void dropSocket();

    TSocketState state_ = wsClosed;
    unsigned long long sendCount_ = 0;

    // Both run on the descriptor itself. TCP: the socket classes' own buffering costs an
    // event-loop round per frame, which a stop-and-wait exchange pays on every block. UDP: each
    // datagram to the broadcast address goes out of chosen interfaces, and a handler that reads
    // one datagram of several hears of the rest.
    QObject* context_ = nullptr; // owns the notifiers and queued calls of the current connection
    int fd_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    std::string unsent_;
    ReadEvent* readEvent_ = nullptr;
};
