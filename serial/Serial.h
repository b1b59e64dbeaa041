// Unit Serial: the list of serial ports, the serial component with its event thread, and the
// settings record and string.
#pragma once

#include "platform/component.h"
#include "platform/serial_port.h"
#include "platform/serial_ports_linux.h"
#include "platform/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TCustomSerial;
class TSerial;
class TSerThread;

// A published property whose assignment runs the owner's setter rule. The setter stores the
// value through its friendship.
template <class Owner, class T> class SetterProperty {
public:
    using Setter = void (Owner::*)(T);
    SetterProperty(Owner* owner, Setter setter, T initial)
        : owner_(owner), setter_(setter), value_(initial) {}
    SetterProperty(const SetterProperty&) = delete;

    SetterProperty& operator=(T value) {
        (owner_->*setter_)(value);
        return *this;
    }
    SetterProperty& operator=(const SetterProperty& other) { return *this = other.value_; }
    operator T() const { return value_; }
    T get() const { return value_; }

private:
    friend Owner;
    Owner* owner_;
    Setter setter_;
    T value_;
};

// ---------------------------------------------------------------------------------------------
// Port list

struct TCOMPortEntry {
    int portNumber = 0;
    TSerial* linkedSerial = nullptr; // the open component on this port; not owned
};

// The port names ("COMn") in rising port order, each with its entry (owned).
class TCOMPortList {
public:
    int Count() const { return int(items_.size()); }
    const String& Strings(int index) const { return items_.at(std::size_t(index)).first; }
    TCOMPortEntry* Objects(int index) const { return items_.at(std::size_t(index)).second.get(); }
    int AddObject(const String& name, TCOMPortEntry* entry);
    void Clear() { items_.clear(); }

private:
    std::vector<std::pair<String, std::unique_ptr<TCOMPortEntry>>> items_;
};

inline constexpr int INITIAL_SCAN_PORTS = 25;
inline constexpr int MAX_SCAN_PORT = 99;

class TCOMManager : public TObject {
public:
    TCOMManager();
    ~TCOMManager() override;
    TCOMManager(const TCOMManager&) = delete;
    TCOMManager& operator=(const TCOMManager&) = delete;

    int maxPort = 0;
    std::unique_ptr<TCOMPortList> portList;
    TNotifyEvent onPortArrival;
    TNotifyEvent onPortRemoval;

    void scanPorts(int n);
    bool rescanPorts();
    bool hasPort(int n) const;
    int indexOfPort(int n) const;
    void linkPort(TSerial* serial);
    // Registered with the port watch; like a window hook it always lets the message go on.
    bool deviceChangeHook(platform::DeviceChangeMessage& message);

private:
    int windowHook = 0;
};

// Created when the unit is initialised, before any window or component.
extern TCOMManager* COMManager;

// ---------------------------------------------------------------------------------------------
// Serial component

enum TBaudrate : std::uint8_t {
    br_000050,
    br_000110,
    br_000150,
    br_000300,
    br_000600,
    br_001200,
    br_002400,
    br_004800,
    br_009600,
    br_014400,
    br_019200,
    br_028800,
    br_038400,
    br_056000,
    br_057600,
    br_115200,
    br_128000,
    br_230400,
    br_256000,
    br_460800,
    br_921600
};
enum TDataBits : std::uint8_t { db_4, db_5, db_6, db_7, db_8 };
enum TParityBit : std::uint8_t { none, odd, even, mark, space };
enum TStopBits : std::uint8_t { sb_1, sb_15, sb_2 };

inline constexpr int BAUD_RATES[21] = {50,    110,    150,    300,    600,    1200,   2400,
                                       4800,  9600,   14400,  19200,  28800,  38400,  56000,
                                       57600, 115200, 128000, 230400, 256000, 460800, 921600};
inline constexpr const char* DEFAULT_DCB_TEXT = "baud=9600 parity=N data=8 stop=1";

struct TSerialSettings {
    bool valid = false;
    int32_t COMPort = 0;
    TBaudrate Baudrate = br_009600;
    TDataBits DataBits = db_8;
    TParityBit ParityBit = none;
    TStopBits StopBits = sb_1;
    int32_t BufSizeTrm = 0;
    int32_t BufSizeRec = 0;
    bool HandshakeRtsCts = false;
    bool HandshakeDtrDsr = false;
    bool HandshakeXOnXOff = false;
    bool RTSActive = false;
    bool DTRActive = false;
    char16_t XOnChar = 0;
    char16_t XOffChar = 0;
    int32_t XOffLimit = 0;
    int32_t XOnLimit = 0;
    char16_t ErrorChar = 0;
    char16_t EofChar = 0;
    char16_t EventChar = 0;
    bool ContinueOnXOff = false;
    bool UseErrorChar = false;
    bool EliminateNullChar = false;
    bool AbortOnError = false;
    int32_t RecTimeOut = 0;
    int32_t TrmTimeOut = 0;

    bool operator==(const TSerialSettings&) const = default;
};

inline constexpr int SETTINGS_STRING_LENGTH = 91;

class TCustomSerial : public TComponent {
public:
    explicit TCustomSerial(TComponent* owner);
    ~TCustomSerial() override;

    // 0 is always taken; another number only when the port list has it.
    SetterProperty<TCustomSerial, int> COMPort{this, &TCustomSerial::setCOMPort, 0};
    TThreadPriority ThreadPriority = tpNormal;
    TNotifyEvent OnCOMRemoved;

    // Published by TSerial: assigning opens or closes the port.
    SetterProperty<TCustomSerial, bool> Active{this, &TCustomSerial::setActive, false};
    SetterProperty<TCustomSerial, int> BufSizeTrm{this, &TCustomSerial::setBufSizeTrm, 2048};
    SetterProperty<TCustomSerial, int> BufSizeRec{this, &TCustomSerial::setBufSizeRec, 2048};

    // Called by the port list when the port of this open component vanished.
    virtual void portRemoved();
    // COMPort := the port of the list entry at index; nothing for an index outside the list.
    void selectListedPort(int index);

protected:
    virtual void setCOMPort(int value);
    virtual void setActive(bool value) { Active.value_ = value; }
    virtual void setBufSizeTrm(int value) { BufSizeTrm.value_ = value; }
    virtual void setBufSizeRec(int value) { BufSizeRec.value_ = value; }
    void storeActive(bool value) { Active.value_ = value; }
    void storeBufSizeTrm(int value) { BufSizeTrm.value_ = value; }
    void storeBufSizeRec(int value) { BufSizeRec.value_ = value; }

    // The open port; null while closed.
    std::shared_ptr<platform::SerialDevice> portHandle;
    platform::DCB portDCB;
    // The port this component opened, so that closing unlinks the right entry even when
    // COMPort was changed while open.
    int openedPort = 0;
};

// Shared by a component and its event thread, so that either may go first: the thread stops
// touching the component once `owner` is null, and the component stops telling the thread
// anything once `thread` is null.
struct TSerialEventLink {
    std::mutex mutex;
    std::condition_variable dispatchDone;
    TSerial* owner = nullptr;
    TSerThread* thread = nullptr;
    bool dispatching = false; // handlers run on the event thread right now
    std::thread::id threadId;
};

class TSerial : public TCustomSerial {
public:
    explicit TSerial(TComponent* owner);
    ~TSerial() override;

    bool ntPlatform = true;

    TBaudrate Baudrate = br_009600;
    TDataBits DataBits = db_8;
    SetterProperty<TSerial, TParityBit> ParityBit{this, &TSerial::setParityBit, none};
    TStopBits StopBits = sb_1;
    bool HandshakeRtsCts = false;
    bool HandshakeDtrDsr = false;
    bool HandshakeXOnXOff = false;
    bool RTSActive = false;
    bool DTRActive = false;
    char16_t XOnChar = 17;
    char16_t XOffChar = 19;
    SetterProperty<TSerial, int> XOffLimit{this, &TSerial::setXOffLimit, 1600};
    SetterProperty<TSerial, int> XOnLimit{this, &TSerial::setXOnLimit, 400};
    char16_t ErrorChar = u'?';
    char16_t EofChar = 26;
    char16_t EventChar = 13;
    SetterProperty<TSerial, int> DataSize{this, &TSerial::setDataSize, 0};
    bool ParityCheck() const { return parityCheck_; }
    bool ContinueOnXOff = false;
    bool UseErrorChar = false;
    bool EliminateNullChar = false;
    bool AbortOnError = false;
    SetterProperty<TSerial, int> RecTimeOut{this, &TSerial::setRecTimeOut, 0};
    SetterProperty<TSerial, int> TrmTimeOut{this, &TSerial::setTrmTimeOut, 0};
    // Read by the event thread as well.
    std::atomic<bool> SyncEventHandling{false};
    std::atomic<bool> EnableEvents{true};
    std::atomic<bool> SyncWait{true};

    TNotifyEvent OnBreak, OnCts, OnDsr, OnError, OnRing, OnDcd, OnRxChar, OnEventChar, OnTxEmpty, OnData;

    // The transfers; each designates the body for the component's state (closed, open).
    std::function<int(const void* buffer, int count)> writeBuffer;
    std::function<int(void* buffer, int count)> readBuffer;
    std::function<int(const String& text)> writeString;
    std::function<void(String& text)> readString;

    // Bytes waiting in the receive queue.
    int inQueueCount();

    virtual bool activate();
    virtual void deactivate();
    virtual void setSettings(const TSerialSettings& rec);
    virtual void getSettings(TSerialSettings& rec);
    virtual String settingsToString(const TSerialSettings& rec);
    virtual void settingsFromString(const String& text, TSerialSettings& rec);

    void portRemoved() override;

    // The running event thread, or null.
    TSerThread* eventThread() const;
    // The open device (for diagnostics and tests); null while closed.
    const std::shared_ptr<platform::SerialDevice>& device() const { return portHandle; }

protected:
    void setActive(bool value) override;
    void setBufSizeTrm(int value) override;
    void setBufSizeRec(int value) override;
    void setParityBit(TParityBit value);
    void setXOffLimit(int value);
    void setXOnLimit(int value);
    void setDataSize(int value);
    void setRecTimeOut(int value);
    void setTrmTimeOut(int value);

    virtual void readStringClosed(String& text);
    virtual void readStringDirect(String& text);
    virtual void readStringOverlapped(String& text);
    virtual int writeBufferClosed(const void* buffer, int count);
    virtual int writeBufferDirect(const void* buffer, int count);
    virtual int writeBufferOverlapped(const void* buffer, int count);
    virtual int readBufferClosed(void* buffer, int count);
    virtual int readBufferDirect(void* buffer, int count);
    virtual int readBufferOverlapped(void* buffer, int count);
    virtual int writeStringClosed(const String& text);
    virtual int writeStringDirect(const String& text);
    virtual int writeStringOverlapped(const String& text);

    bool openPort();
    void closePort();
    void getQueueCounts(uint32_t& inQueue, uint32_t& outQueue);

private:
    friend class TSerThread;
    enum class Bodies { Closed, Direct, Overlapped };
    void setBodies(Bodies bodies);
    uint32_t eventMaskFromHandlers() const;
    void stopEventThread();

    bool parityCheck_ = false;
    std::shared_ptr<TSerialEventLink> eventLink_;
};

// ---------------------------------------------------------------------------------------------
// Event thread

class TSerThread final : public TThread {
public:
    // Starts at once and frees itself when it ends.
    TSerThread(TSerial* owner, std::shared_ptr<TSerialEventLink> link,
               std::shared_ptr<platform::SerialDevice> device);

    uint32_t eventMask = 0;
    TSerial* const ownerSerial; // touched only while the link still names it

    // The handlers of one wake-up, in their fixed order.
    void dispatchEvents();

protected:
    void Execute() override;

private:
    bool ownerStillThere(TSerial* owner);
    std::shared_ptr<TSerialEventLink> link_;
    std::shared_ptr<platform::SerialDevice> device_;
    bool onEventThread_ = false;
};
