// An event-driven socket: a TCP client or a UDP socket whose events arrive on the GUI thread.
#pragma once

#include "platform/component.h"
#include "platform/sysutils.h"

class QAbstractSocket;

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
    TSessionEvent OnDataAvailable;

    TSocketState State() const { return state_; }
    // How many Send calls have written, over the component's life.
    unsigned long long SendCount() const { return sendCount_; }

    // TCP: starts connecting (the outcome arrives as OnSessionConnected). UDP: opens and binds
    // the socket, with broadcasting when Addr is the broadcast address.
    void Connect();
    // Ends the connection; OnSessionClosed runs during the call when a connection was up.
    void Close();
    // Sends in one write. Raises ESocketException without a connection (TCP) or socket (UDP).
    int Send(const void* data, int length);
    // Takes up to `size` waiting bytes (one datagram for UDP); 0 or less when none.
    int Receive(void* buffer, int size);

private:
    void closed(unsigned short error);
    void dataArrived();
    QAbstractSocket* socket_ = nullptr;
    TSocketState state_ = wsClosed;
    bool dataEventQueued_ = false;
    unsigned long long sendCount_ = 0;
};
