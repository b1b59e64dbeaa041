/*
 * Implements the serial port component, its port registry and its event thread. A static unit
 * object creates the global COMManager, which probes port numbers and keeps a list of present
 * ports, each with the component linked to it. On device-change messages the manager rescans and
 * tells components whose port vanished. TSerial opens a platform device from its properties and
 * swaps its read and write function objects between closed, direct and overlapped bodies; when any
 * event handler is set, it starts a TSerThread. The thread and the component share a
 * TSerialEventLink under its mutex, and closing clears the link's owner and waits for running
 * handlers. Settings can also travel as a fixed-width decimal string with a check value.
 */
#include "serial/Serial.h"

#include "platform/sysutils.h"

#include <algorithm>
#include <chrono>

// Created and deleted by the unit object below and null outside that lifetime, which is why every
// user checks it.
TCOMManager* COMManager = nullptr;

namespace {

// Every TSerial that exists, so that a removal pass never calls into a component that an
// earlier handler of the same pass destroyed. GUI thread only.
std::vector<TSerial*>& liveSerials() {
    // A function-local static, so the list exists whenever a TSerial constructor runs, whatever
    // the order of static initialization.
    static std::vector<TSerial*> serials;
    return serials;
}

bool isLive(TSerial* serial) {
    auto& live = liveSerials();
    // Linear search; the list holds each live component once, pushed by the constructor and erased
    // by the destructor.
    return std::find(live.begin(), live.end(), serial) != live.end();
}

String portName(int number) {
    return "COM" + IntToStr(number);
}

// Its constructor runs during static initialization and its destructor at program exit, bracketing
// the lifetime of COMManager.
struct UnitSerial {
    UnitSerial() { COMManager = new TCOMManager; }
    ~UnitSerial() {
        delete COMManager;
        COMManager = nullptr;
    }
} unitSerial;

} // namespace

// ---------------------------------------------------------------------------------------------
// Port list

int TCOMPortList::AddObject(const String& name, TCOMPortEntry* entry) {
    // The list takes ownership of entry; the returned index is the entry's position, equal to
    // Count() - 1 after the call.
    items_.emplace_back(name, std::unique_ptr<TCOMPortEntry>(entry));
    return int(items_.size()) - 1;
}

TCOMManager::TCOMManager() : portList(std::make_unique<TCOMPortList>()) {
    // The hook is installed before the first scan and removed in the destructor; the lambda
    // captures this, so the manager must not move while it is hooked.
    windowHook = platform::hookPortChanges(
        [this](platform::DeviceChangeMessage& message) { return deviceChangeHook(message); });
    scanPorts(INITIAL_SCAN_PORTS);
}

TCOMManager::~TCOMManager() {
    platform::unhookPortChanges(windowHook);
}

void TCOMManager::scanPorts(int n) {
    // Only numbers above maxPort are probed, so calls extend the range and never shrink it. With
    // maxPort 8, scanPorts(16) tests 9 to 16 and sets maxPort to 16; a later scanPorts(4) does
    // nothing.
    n = std::min(n, MAX_SCAN_PORT);
    if (maxPort + 1 > n) return;
    for (int p = maxPort + 1; p <= n; ++p)
        if (platform::serialPortPresent(p)) portList->AddObject(portName(p), new TCOMPortEntry{p, nullptr});
    maxPort = n;
}

bool TCOMManager::rescanPorts() {
    // Builds a fresh list over the same range: maxPort is reset to 0, so scanPorts probes from
    // port 1 up to the old bound.
    std::unique_ptr<TCOMPortList> old = std::move(portList);
    portList = std::make_unique<TCOMPortList>();
    int bound = maxPort;
    maxPort = 0;
    scanPorts(bound);

    // A count change alone marks the list as changed. Equal counts with no vanished port mean the
    // same set of numbers, so the loop below catches every other change.
    bool changed = portList->Count() != old->Count();
    std::vector<TSerial*> vanished;
    for (int i = 0; i < old->Count(); ++i) {
        TCOMPortEntry* entry = old->Objects(i);
        int index = indexOfPort(entry->portNumber);
        if (index < 0) {
            if (entry->linkedSerial) vanished.push_back(entry->linkedSerial);
            changed = true;
        } else {
            // Links are carried over by port number, because an entry's index may differ between
            // the two lists.
            portList->Objects(index)->linkedSerial = entry->linkedSerial;
        }
    }
    // Destroying the old list frees its entries; vanished already holds the component pointers
    // taken from them.
    old.reset();
    // The list is consistent before any component hears of its removal: its handler may look
    // at the list, open another port or free components.
    for (TSerial* serial : vanished)
        if (isLive(serial) && serial->Active) serial->portRemoved();
    return changed;
}

bool TCOMManager::hasPort(int n) const {
    return indexOfPort(n) >= 0;
}

int TCOMManager::indexOfPort(int n) const {
    for (int i = 0; i < portList->Count(); ++i)
        if (portList->Objects(i)->portNumber == n) return i;
    return -1;
}

void TCOMManager::linkPort(TSerial* serial) {
    // Unlink wherever the component is linked, not only at its COMPort: the number may have been
    // changed while the port was open, and a stale link would outlive the component.
    for (int i = 0; i < portList->Count(); ++i)
        if (portList->Objects(i)->linkedSerial == serial) portList->Objects(i)->linkedSerial = nullptr;
    // Called after Active is stored: on close it only unlinks, and on open it links the entry for
    // COMPort, if that port is listed.
    if (!serial->Active) return;
    int index = indexOfPort(serial->COMPort);
    if (index >= 0) portList->Objects(index)->linkedSerial = serial;
}

bool TCOMManager::deviceChangeHook(platform::DeviceChangeMessage& message) {
    // Messages that are not about a port device are ignored; the hook returns false in every case.
    if (!message.portDevice) return false;
    if (rescanPorts()) {
        // An event fires only when the list really changed, and the message's arrival flag chooses
        // which one.
        TNotifyEvent& event = message.arrival ? onPortArrival : onPortRemoval;
        if (event) {
            try {
                // The handler is called through a copy, so the stored event may be reassigned from
                // inside the call.
                TNotifyEvent handler = event;
                handler(this);
            } catch (...) {
                event = nullptr; // a failing handler is not called again
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TCustomSerial

TCustomSerial::TCustomSerial(TComponent* owner) : TComponent(owner) {
    // Starts on the first listed port; with no manager or an empty list, COMPort keeps its
    // default.
    selectListedPort(0);
}

TCustomSerial::~TCustomSerial() = default;

void TCustomSerial::selectListedPort(int index) {
    if (!COMManager || index < 0 || index >= COMManager->portList->Count()) return;
    COMPort = COMManager->portList->Objects(index)->portNumber;
}

void TCustomSerial::setCOMPort(int value) {
    // Only 0 or a number present in COMManager's list is stored; any other value is ignored
    // without an error.
    if (value == 0 || (COMManager && COMManager->hasPort(value))) COMPort.value_ = value;
}

void TCustomSerial::portRemoved() {
    // Active is cleared before the handler runs, so the handler sees the component closed; the
    // handler is called through a copy of the event.
    storeActive(false);
    if (OnCOMRemoved) {
        TNotifyEvent handler = OnCOMRemoved;
        handler(this);
    }
}

// ---------------------------------------------------------------------------------------------
// TSerial

TSerial::TSerial(TComponent* owner) : TCustomSerial(owner) {
    // The closed bodies are installed before anything can call readBuffer or writeBuffer, and the
    // component registers as live for rescanPorts.
    setBodies(Bodies::Closed);
    liveSerials().push_back(this);
}

TSerial::~TSerial() {
    // closePort stops the event thread and waits for its running handlers before the component
    // leaves the live list.
    closePort();
    std::erase(liveSerials(), this);
}

void TSerial::setActive(bool value) {
    if (value && !Active)
        openPort();
    else if (!value && Active)
        closePort();
}

bool TSerial::activate() {
    return openPort();
}
void TSerial::deactivate() {
    closePort();
}

void TSerial::setBufSizeTrm(int value) {
    // Transmit buffer sizes below 16 are raised to 16.
    storeBufSizeTrm(std::max(value, 16));
}

void TSerial::setBufSizeRec(int value) {
    value = std::max(value, 16);
    storeBufSizeRec(value);
    // Keeps XOnLimit < XOffLimit <= BufSizeRec: with XOffLimit 200 and XOnLimit 150, a size of 100
    // gives XOffLimit 100 and XOnLimit 99.
    if (XOffLimit > value) XOffLimit.value_ = value;
    if (XOnLimit >= XOffLimit) XOnLimit.value_ = XOffLimit - 1;
}

void TSerial::setParityBit(TParityBit value) {
    ParityBit.value_ = value;
    // ParityCheck follows the parity choice, and openPort turns it into fParity.
    parityCheck_ = value != none;
}

void TSerial::setXOffLimit(int value) {
    // Clamped to XOnLimit + 1 from below and BufSizeRec from above; the upper bound wins when they
    // cross, so XOnLimit 150 with BufSizeRec 100 turns any value into 100.
    value = std::max(value, XOnLimit + 1);
    XOffLimit.value_ = std::min(value, int(BufSizeRec));
}

void TSerial::setXOnLimit(int value) {
    // Clamped to XOffLimit - 1 from above and 0 from below; 0 wins when XOffLimit is 0.
    value = std::min(value, XOffLimit - 1);
    XOnLimit.value_ = std::max(value, 0);
}

void TSerial::setDataSize(int value) {
    // DataSize stays within 0..BufSizeRec; 0 turns off OnData in dispatchEvents.
    DataSize.value_ = std::clamp(value, 0, int(BufSizeRec));
}
void TSerial::setRecTimeOut(int value) {
    RecTimeOut.value_ = std::max(value, 0);
}
void TSerial::setTrmTimeOut(int value) {
    TrmTimeOut.value_ = std::max(value, 0);
}

uint32_t TSerial::eventMaskFromHandlers() const {
    // Each set handler adds its event bit. OnData shares EV_RXCHAR with OnRxChar because
    // dispatchEvents tests it after a received character. A zero mask means openPort starts no
    // thread.
    uint32_t mask = 0;
    if (OnBreak) mask |= platform::EV_BREAK;
    if (OnCts) mask |= platform::EV_CTS;
    if (OnDsr) mask |= platform::EV_DSR;
    if (OnError) mask |= platform::EV_ERR;
    if (OnRing) mask |= platform::EV_RING;
    if (OnDcd) mask |= platform::EV_RLSD;
    if (OnRxChar || OnData) mask |= platform::EV_RXCHAR;
    if (OnEventChar) mask |= platform::EV_RXFLAG;
    if (OnTxEmpty) mask |= platform::EV_TXEMPTY;
    return mask;
}

bool TSerial::openPort() {
    using namespace platform;
    // COMPort below 1 means no port is chosen; an already open component is refused with false.
    if (Active || COMPort < 1) return false;
    // Values that no setter produces but a hand-made settings record may carry.
    bool ok = Baudrate <= br_921600 && DataBits <= db_8 && ParityBit <= space && StopBits <= sb_2;

    std::shared_ptr<SerialDevice> device;
    if (ok) device = openSerialPort(COMPort);
    // setupComm runs only when the device opened; from the first failure on, ok stays false and
    // the later steps are skipped.
    ok = ok && device && device->setupComm(uint32_t(int(BufSizeRec)), uint32_t(int(BufSizeTrm)));

    if (ok) {
        DCB dcb;
        dcb.DCBlength = sizeof(DCB);
        // The default text fills the DCB fields that the properties below do not set.
        buildCommDCB(DEFAULT_DCB_TEXT, dcb);
        dcb.BaudRate = uint32_t(BAUD_RATES[Baudrate]);
        dcb.ByteSize = uint8_t(DataBits + 4);
        dcb.Parity = ParityBit;
        dcb.StopBits = StopBits;
        // All flags parsed from the default text are cleared, so every flag bit comes from the
        // properties.
        dcb.flags = 0;
        setDCBFlag(dcb, DCB_fBinary, 1);
        setDCBFlag(dcb, DCB_fParity, ParityCheck());
        setDCBFlag(dcb, DCB_fOutxCtsFlow, HandshakeRtsCts);
        setDCBFlag(dcb, DCB_fOutxDsrFlow, HandshakeDtrDsr);
        setDCBFlag(dcb, DCB_fDtrControl,
                   HandshakeDtrDsr ? DTR_CONTROL_HANDSHAKE
                   : DTRActive     ? DTR_CONTROL_ENABLE
                                   : DTR_CONTROL_DISABLE);
        setDCBFlag(dcb, DCB_fDsrSensitivity, 0);
        setDCBFlag(dcb, DCB_fTXContinueOnXoff, ContinueOnXOff);
        setDCBFlag(dcb, DCB_fOutX, HandshakeXOnXOff);
        setDCBFlag(dcb, DCB_fInX, HandshakeXOnXOff);
        setDCBFlag(dcb, DCB_fErrorChar, UseErrorChar);
        setDCBFlag(dcb, DCB_fNull, EliminateNullChar);
        setDCBFlag(dcb, DCB_fRtsControl,
                   HandshakeRtsCts ? RTS_CONTROL_HANDSHAKE
                   : RTSActive     ? RTS_CONTROL_ENABLE
                                   : RTS_CONTROL_DISABLE);
        setDCBFlag(dcb, DCB_fAbortOnError, AbortOnError);
        // Character properties are 16-bit; only their low byte goes into the DCB.
        dcb.XonChar = char(XOnChar & 0xFF);
        dcb.XoffChar = char(XOffChar & 0xFF);
        dcb.ErrorChar = char(ErrorChar & 0xFF);
        dcb.EofChar = char(EofChar & 0xFF);
        dcb.EvtChar = char(EventChar & 0xFF);
        dcb.XonLim = uint16_t(int(XOnLimit));
        dcb.XoffLim = uint16_t(int(XOffLimit));
        // The DCB is kept in portDCB, which the timeout multiplier below reads the baud rate from.
        portDCB = dcb;
        ok = device->setCommState(portDCB);
    }

    // Timeouts are set only when one of them is positive, and the result of setCommTimeouts does
    // not affect ok.
    if (ok && (RecTimeOut > 0 || TrmTimeOut > 0)) {
        // A per-byte multiplier from the rate, at least 1: 1200 baud gives 10000 / 1200 = 8, and
        // 9600 baud or more gives 1.
        uint32_t m = std::max<uint32_t>(10000u / portDCB.BaudRate, 1);
        COMMTIMEOUTS timeouts;
        if (RecTimeOut > 0) {
            timeouts.ReadIntervalTimeout = uint32_t(int(RecTimeOut));
            timeouts.ReadTotalTimeoutMultiplier = m;
            timeouts.ReadTotalTimeoutConstant = uint32_t(int(RecTimeOut));
        }
        if (TrmTimeOut > 0) {
            timeouts.WriteTotalTimeoutMultiplier = m;
            timeouts.WriteTotalTimeoutConstant = uint32_t(int(TrmTimeOut));
        }
        device->setCommTimeouts(timeouts);
    }

    uint32_t mask = eventMaskFromHandlers();
    ok = ok && device->setCommMask(mask);

    // On any failure the device is closed and portHandle becomes null, leaving the component fully
    // closed.
    if (!ok && device) {
        device->close();
        device.reset();
    }
    portHandle = device;
    // For an open port, ntPlatform picks the overlapped bodies over the direct ones.
    setBodies(!ok ? Bodies::Closed : ntPlatform ? Bodies::Overlapped : Bodies::Direct);
    storeActive(ok);
    if (ok) {
        openedPort = COMPort;
        // linkPort reads Active, so it must follow storeActive.
        if (COMManager) COMManager->linkPort(this);
    }
    // The thread starts last: handlers on the event thread see the component complete.
    if (ok && mask != 0) {
        eventLink_ = std::make_shared<TSerialEventLink>();
        // The thread frees itself when it ends; the shared link is how the component reaches it
        // later.
        new TSerThread(this, eventLink_, portHandle);
    }
    return ok;
}

void TSerial::stopEventThread() {
    // Moving the link out makes eventThread return null from here on, even while the thread is
    // still winding down.
    std::shared_ptr<TSerialEventLink> link = std::move(eventLink_);
    if (!link) return;
    // Owner is cleared under the same lock the thread holds while it checks owner and sets
    // dispatching, so the thread has either set dispatching already or will see a null owner.
    std::unique_lock lock(link->mutex);
    // With owner null, the thread leaves its loop at its next event and dispatchEvents returns
    // before calling any handler.
    link->owner = nullptr;
    if (link->thread) {
        link->thread->Terminate();
        // A wake-up waiting to be handed to this thread is dropped, so the thread ends even when
        // the GUI loop never runs again.
        link->thread->CancelSynchronize();
    }
    // Handlers running on the event thread use the component; it must outlive them. (From
    // inside such a handler there is nothing to wait for.)
    if (link->dispatching && link->threadId != std::this_thread::get_id())
        link->dispatchDone.wait(lock, [&] { return !link->dispatching; });
}

TSerThread* TSerial::eventThread() const {
    if (!eventLink_) return nullptr;
    std::lock_guard lock(eventLink_->mutex);
    // Read under the mutex because Execute clears this field as it ends.
    return eventLink_->thread;
}

void TSerial::closePort() {
    if (!Active) return;
    // The thread is stopped first, so no handler of this component runs once the port is closed.
    stopEventThread();
    if (portHandle) {
        portHandle->setCommMask(0);
        portHandle->close();
        portHandle.reset();
    }
    setBodies(Bodies::Closed);
    storeActive(false);
    openedPort = 0;
    // Active is already false, so linkPort only removes this component's link.
    if (COMManager) COMManager->linkPort(this);
}

void TSerial::portRemoved() {
    // Unlike in closePort, Active is still set here; the base portRemoved clears it and then calls
    // OnCOMRemoved. The manager holds no link any more, because the removed port's entry was not
    // carried into the new list.
    stopEventThread();
    if (portHandle) {
        portHandle->close();
        portHandle.reset();
    }
    setBodies(Bodies::Closed);
    openedPort = 0;
    TCustomSerial::portRemoved();
}

void TSerial::getQueueCounts(uint32_t& inQueue, uint32_t& outQueue) {
    // Both counts are 0 while the port is closed.
    inQueue = outQueue = 0;
    if (Active && portHandle) portHandle->queueCounts(inQueue, outQueue);
}

int TSerial::inQueueCount() {
    uint32_t in, out;
    getQueueCounts(in, out);
    // Capped at the largest int so the count fits the int that callers use.
    return int(std::min<uint32_t>(in, 0x7FFFFFFF));
}

void TSerial::setBodies(Bodies bodies) {
    // All four function objects are swapped at once, so callers use readBuffer and the others
    // without testing the state; each lambda captures this.
    switch (bodies) {
    case Bodies::Closed:
        writeBuffer = [this](const void* b, int n) { return writeBufferClosed(b, n); };
        readBuffer = [this](void* b, int n) { return readBufferClosed(b, n); };
        writeString = [this](const String& s) { return writeStringClosed(s); };
        readString = [this](String& s) { readStringClosed(s); };
        break;
    case Bodies::Direct:
        writeBuffer = [this](const void* b, int n) { return writeBufferDirect(b, n); };
        readBuffer = [this](void* b, int n) { return readBufferDirect(b, n); };
        writeString = [this](const String& s) { return writeStringDirect(s); };
        readString = [this](String& s) { readStringDirect(s); };
        break;
    case Bodies::Overlapped:
        writeBuffer = [this](const void* b, int n) { return writeBufferOverlapped(b, n); };
        readBuffer = [this](void* b, int n) { return readBufferOverlapped(b, n); };
        writeString = [this](const String& s) { return writeStringOverlapped(s); };
        readString = [this](String& s) { readStringOverlapped(s); };
        break;
    }
}

// Closed: nothing moves.
void TSerial::readStringClosed(String& text) {
    text.clear();
}
int TSerial::writeBufferClosed(const void*, int) {
    return 0;
}
int TSerial::readBufferClosed(void*, int) {
    return 0;
}
int TSerial::writeStringClosed(const String&) {
    return 0;
}

// Direct: what the driver takes or gives at once.
int TSerial::writeBufferDirect(const void* buffer, int count) {
    if (!portHandle || count <= 0) return 0;
    return portHandle->write(buffer, std::size_t(count), false);
}

int TSerial::readBufferDirect(void* buffer, int count) {
    if (!portHandle || count <= 0) return 0;
    // With SyncWait the full count is requested; otherwise at most what is queued, so a call with
    // count 100 and 30 bytes queued reads 30.
    int n = SyncWait ? count : std::min(count, inQueueCount());
    if (n <= 0) return 0;
    return portHandle->read(buffer, std::size_t(n), false);
}

int TSerial::writeStringDirect(const String& text) {
    return writeBufferDirect(text.data(), int(std::min<std::size_t>(text.size(), 0x7FFFFFFF)));
}

void TSerial::readStringDirect(String& text) {
    text.clear();
    int n = inQueueCount();
    if (n <= 0 || !portHandle) return;
    text.resize(std::size_t(n));
    // The string is first sized to the queued count, then shrunk to what read actually returned.
    text.resize(std::size_t(portHandle->read(text.data(), std::size_t(n), false)));
}

// Overlapped: completed as SyncWait says.
int TSerial::writeBufferOverlapped(const void* buffer, int count) {
    if (!portHandle || count <= 0) return 0;
    // SyncWait decides whether the overlapped write completes before the call returns.
    return portHandle->write(buffer, std::size_t(count), SyncWait);
}

int TSerial::readBufferOverlapped(void* buffer, int count) {
    if (!portHandle || count <= 0) return 0;
    int n = SyncWait ? count : std::min(count, inQueueCount());
    if (n <= 0) return 0;
    return portHandle->read(buffer, std::size_t(n), SyncWait);
}

int TSerial::writeStringOverlapped(const String& text) {
    return writeBufferOverlapped(text.data(), int(std::min<std::size_t>(text.size(), 0x7FFFFFFF)));
}

void TSerial::readStringOverlapped(String& text) {
    text.clear();
    int n = inQueueCount();
    if (n <= 0 || !portHandle) return;
    text.resize(std::size_t(n));
    text.resize(std::size_t(portHandle->read(text.data(), std::size_t(n), SyncWait)));
}

// ---------------------------------------------------------------------------------------------
// Settings record and string

void TSerial::getSettings(TSerialSettings& rec) {
    // Copies every persisted property and marks the record valid.
    rec.COMPort = COMPort;
    rec.Baudrate = Baudrate;
    rec.DataBits = DataBits;
    rec.ParityBit = ParityBit;
    rec.StopBits = StopBits;
    rec.BufSizeTrm = BufSizeTrm;
    rec.BufSizeRec = BufSizeRec;
    rec.HandshakeRtsCts = HandshakeRtsCts;
    rec.HandshakeDtrDsr = HandshakeDtrDsr;
    rec.HandshakeXOnXOff = HandshakeXOnXOff;
    rec.RTSActive = RTSActive;
    rec.DTRActive = DTRActive;
    rec.XOnChar = XOnChar;
    rec.XOffChar = XOffChar;
    rec.XOffLimit = XOffLimit;
    rec.XOnLimit = XOnLimit;
    rec.ErrorChar = ErrorChar;
    rec.EofChar = EofChar;
    rec.EventChar = EventChar;
    rec.ContinueOnXOff = ContinueOnXOff;
    rec.UseErrorChar = UseErrorChar;
    rec.EliminateNullChar = EliminateNullChar;
    rec.AbortOnError = AbortOnError;
    rec.RecTimeOut = RecTimeOut;
    rec.TrmTimeOut = TrmTimeOut;
    rec.valid = true;
}

void TSerial::setSettings(const TSerialSettings& rec) {
    // An invalid record, such as one that settingsFromString rejected, changes nothing.
    if (!rec.valid) return;
    COMPort = rec.COMPort;
    Baudrate = rec.Baudrate;
    DataBits = rec.DataBits;
    ParityBit = rec.ParityBit;
    StopBits = rec.StopBits;
    BufSizeTrm = rec.BufSizeTrm;
    BufSizeRec = rec.BufSizeRec;
    HandshakeRtsCts = rec.HandshakeRtsCts;
    HandshakeDtrDsr = rec.HandshakeDtrDsr;
    HandshakeXOnXOff = rec.HandshakeXOnXOff;
    RTSActive = rec.RTSActive;
    DTRActive = rec.DTRActive;
    XOnChar = rec.XOnChar;
    XOffChar = rec.XOffChar;
    XOffLimit = rec.XOffLimit;
    XOnLimit = rec.XOnLimit;
    ErrorChar = rec.ErrorChar;
    EofChar = rec.EofChar;
    EventChar = rec.EventChar;
    ContinueOnXOff = rec.ContinueOnXOff;
    UseErrorChar = rec.UseErrorChar;
    EliminateNullChar = rec.EliminateNullChar;
    AbortOnError = rec.AbortOnError;
    RecTimeOut = rec.RecTimeOut;
    TrmTimeOut = rec.TrmTimeOut;
}

namespace {

// The decimal text of value, left-padded with "0" to width; of a longer text the first width
// characters.
void putDecimal(String& s, long long value, int width, int position) {
    String text = IntToStr(value);
    // The value 5 in width 3 becomes 005, and 12345 in width 3 becomes 123.
    if (int(text.size()) < width) text.insert(0, std::size_t(width) - text.size(), '0');
    s.replace(std::size_t(position), std::size_t(width), text.substr(0, std::size_t(width)));
}

void putCharCode(String& s, char16_t c, int position) {
    // Only the low byte is stored, as three digits from 000 to 255.
    putDecimal(s, c & 0xFF, 3, position);
}

int checkValue(const String& s) {
    unsigned char x = 0;
    // XOR of the first 88 characters, everything before the check field; the result lies in 0..255
    // and fits its three digits.
    for (int i = 0; i < 88; ++i) x ^= static_cast<unsigned char>(s[std::size_t(i)]);
    return x;
}

} // namespace

String TSerial::settingsToString(const TSerialSettings& rec) {
    if (!rec.valid) return {};
    // Starts as all zeros so every position is defined, then fills the tag and each field at its
    // fixed offset and width.
    String s(SETTINGS_STRING_LENGTH, '0');
    s.replace(0, 4, "RRS0");
    putDecimal(s, rec.COMPort, 3, 4);
    putDecimal(s, rec.Baudrate, 2, 7);
    putDecimal(s, rec.DataBits, 1, 9);
    putDecimal(s, rec.ParityBit, 1, 10);
    putDecimal(s, rec.StopBits, 1, 11);
    putDecimal(s, rec.BufSizeTrm, 8, 12);
    putDecimal(s, rec.BufSizeRec, 8, 20);
    putDecimal(s, rec.HandshakeRtsCts, 1, 28);
    putDecimal(s, rec.HandshakeDtrDsr, 1, 29);
    putDecimal(s, rec.HandshakeXOnXOff, 1, 30);
    putDecimal(s, rec.RTSActive, 1, 31);
    putDecimal(s, rec.DTRActive, 1, 32);
    putCharCode(s, rec.XOnChar, 33);
    putCharCode(s, rec.XOffChar, 36);
    putDecimal(s, rec.XOffLimit, 8, 39);
    putDecimal(s, rec.XOnLimit, 8, 47);
    putCharCode(s, rec.ErrorChar, 55);
    putCharCode(s, rec.EofChar, 58);
    putCharCode(s, rec.EventChar, 61);
    putDecimal(s, rec.ContinueOnXOff, 1, 64);
    putDecimal(s, rec.UseErrorChar, 1, 65);
    putDecimal(s, rec.EliminateNullChar, 1, 66);
    putDecimal(s, rec.AbortOnError, 1, 67);
    putDecimal(s, rec.RecTimeOut, 10, 68);
    putDecimal(s, rec.TrmTimeOut, 10, 78);
    // The check is computed after every other field is written and covers only the 88 characters
    // before it.
    putDecimal(s, checkValue(s), 3, 88);
    return s;
}

void TSerial::settingsFromString(const String& text, TSerialSettings& rec) {
    // The record starts from the component's current settings and stays invalid until every field
    // has parsed. An early return leaves the fields parsed so far overwritten but valid false, so
    // setSettings ignores the record.
    getSettings(rec);
    rec.valid = false;
    // Texts shorter than 5 characters are rejected; longer texts are cut to
    // SETTINGS_STRING_LENGTH.
    if (text.size() < 5) return;
    const String s = text.substr(0, SETTINGS_STRING_LENGTH);

    auto getDecimal = [&](int width, int position, int& value) {
        // A field reaching past the end of the text fails instead of being read out of range.
        if (std::size_t(position + width) > s.size()) return false;
        return TryStrToInt(s.substr(std::size_t(position), std::size_t(width)), value);
    };
    // A character field that is no number keeps the component's value.
    auto getCharCode = [&](int position, char16_t& c) {
        int value;
        if (getDecimal(3, position, value)) c = char16_t(value & 0xFFFF);
    };
    // Enumerations are taken only within their range: a negative index would become a value
    // that no table has.
    auto getIndex = [&](int width, int position, int limit, int& value) {
        return getDecimal(width, position, value) && value >= 0 && value < limit;
    };
    auto getFlag = [&](int position, bool& flag) {
        int value;
        if (!getDecimal(1, position, value)) return false;
        // Any positive digit counts as true.
        flag = value > 0;
        return true;
    };

    int v = 0, w = 0, x = 0;
    if (s.compare(0, 4, "RRS0") != 0) return;
    // The check field needs at least 91 characters; the XOR is compared over the first 88, so a
    // change there is rejected unless the XOR happens to stay the same.
    if (!getDecimal(3, 88, v) || s.size() < 88 || v != checkValue(s)) return;
    if (!getDecimal(3, 4, v)) return;
    rec.COMPort = v;
    // The baud index is accepted in 0..20 only.
    if (!getIndex(2, 7, 21, v)) return;
    rec.Baudrate = TBaudrate(v);
    // Data bits, parity and stop bits are checked against 5, 5 and 3 entries before any of them is
    // stored.
    if (!getIndex(1, 9, 5, v) || !getIndex(1, 10, 5, w) || !getIndex(1, 11, 3, x)) return;
    rec.DataBits = TDataBits(v);
    rec.ParityBit = TParityBit(w);
    rec.StopBits = TStopBits(x);
    if (!getDecimal(8, 12, v) || !getDecimal(8, 20, w)) return;
    rec.BufSizeTrm = v;
    rec.BufSizeRec = w;
    if (!getFlag(28, rec.HandshakeRtsCts) || !getFlag(29, rec.HandshakeDtrDsr) ||
        !getFlag(30, rec.HandshakeXOnXOff) || !getFlag(31, rec.RTSActive) || !getFlag(32, rec.DTRActive))
        return;
    // Character fields never end the parse; a field that fails keeps the value in rec.
    getCharCode(33, rec.XOnChar);
    getCharCode(36, rec.XOffChar);
    if (!getDecimal(8, 39, v) || !getDecimal(8, 47, w)) return;
    rec.XOffLimit = v;
    rec.XOnLimit = w;
    getCharCode(55, rec.ErrorChar);
    getCharCode(58, rec.EofChar);
    getCharCode(61, rec.EventChar);
    if (!getFlag(64, rec.ContinueOnXOff) || !getFlag(65, rec.UseErrorChar) ||
        !getFlag(66, rec.EliminateNullChar) || !getFlag(67, rec.AbortOnError))
        return;
    if (!getDecimal(10, 68, v) || !getDecimal(10, 78, w)) return;
    rec.RecTimeOut = v;
    rec.TrmTimeOut = w;
    rec.valid = true;
}

// ---------------------------------------------------------------------------------------------
// TSerThread

TSerThread::TSerThread(TSerial* owner, std::shared_ptr<TSerialEventLink> link,
                       std::shared_ptr<platform::SerialDevice> device)
    : ownerSerial(owner), link_(std::move(link)), device_(std::move(device)) {
    // The thread frees itself when Execute ends, and nothing else deletes it.
    FreeOnTerminate = true;
    setPriority(owner->ThreadPriority);
    {
        // Owner and thread are registered under the mutex before Start, so Execute and
        // stopEventThread see them from the start.
        std::lock_guard lock(link_->mutex);
        link_->owner = owner;
        link_->thread = this;
    }
    Start();
}

bool TSerThread::ownerStillThere(TSerial* owner) {
    std::lock_guard lock(link_->mutex);
    // Compares with the pointer captured when dispatch began; stopEventThread sets owner to null,
    // so a closed or destroyed component fails this test.
    return link_->owner == owner;
}

void TSerThread::Execute() {
    {
        std::lock_guard lock(link_->mutex);
        // The id lets stopEventThread recognise a call from one of this thread's own handlers and
        // not wait for itself.
        link_->threadId = std::this_thread::get_id();
    }
    while (!Terminated()) {
        uint32_t events = 0;
        if (!device_->waitCommEvent(events)) {
            // Only while the port is being closed; do not spin until the flag is seen.
            if (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        bool sync;
        {
            std::lock_guard lock(link_->mutex);
            // A null owner means the component has closed; the loop ends without dispatching.
            if (!link_->owner) break;
            eventMask = events;
            sync = link_->owner->SyncEventHandling;
            // dispatching is set under the same lock that checked owner, so stopEventThread either
            // sees it and waits or has already cleared owner.
            if (!sync) link_->dispatching = true;
        }
        if (sync) {
            // Synchronized dispatch runs on the GUI thread and blocks this thread until it is
            // done; CancelSynchronize in stopEventThread drops the call if it is still pending.
            Synchronize([this] { dispatchEvents(); });
        } else {
            // Unsynchronized handlers run on this thread; afterwards the flag is cleared and any
            // waiter is woken.
            dispatchEvents();
            std::lock_guard lock(link_->mutex);
            link_->dispatching = false;
            link_->dispatchDone.notify_all();
        }
    }
    std::lock_guard lock(link_->mutex);
    // Cleared under the mutex, so eventThread never returns a thread whose Execute has finished.
    link_->thread = nullptr;
}

void TSerThread::dispatchEvents() {
    TSerial* owner = ownerSerial;
    if (!ownerStillThere(owner) || !owner->EnableEvents) return;
    using platform::EV_BREAK, platform::EV_CTS, platform::EV_DSR, platform::EV_ERR, platform::EV_RING,
        platform::EV_RLSD, platform::EV_RXCHAR, platform::EV_RXFLAG, platform::EV_TXEMPTY;
    // Handlers fire in this fixed order, each only when its bit is in the events.
    static constexpr std::pair<uint32_t, TNotifyEvent TSerial::*> order[] = {
        {EV_BREAK, &TSerial::OnBreak},    {EV_CTS, &TSerial::OnCts},
        {EV_DSR, &TSerial::OnDsr},        {EV_ERR, &TSerial::OnError},
        {EV_RING, &TSerial::OnRing},      {EV_RLSD, &TSerial::OnDcd},
        {EV_RXCHAR, &TSerial::OnRxChar},  {EV_RXFLAG, &TSerial::OnEventChar},
        {EV_TXEMPTY, &TSerial::OnTxEmpty}};
    // A handler may close or free the component; after each call it must still be there.
    auto fire = [&](TNotifyEvent TSerial::*member) {
        TNotifyEvent handler = owner->*member;
        if (handler) handler(owner);
        return ownerStillThere(owner);
    };
    uint32_t events = eventMask;
    for (const auto& [bit, member] : order) {
        if (!(events & bit)) continue;
        if (!fire(member)) return;
        // OnData follows OnRxChar when DataSize is at least 1 and that many bytes are queued:
        // DataSize 8 with 10 bytes queued fires it, and with 5 queued it does not.
        if (bit == EV_RXCHAR && owner->DataSize >= 1 && owner->inQueueCount() >= owner->DataSize)
            if (!fire(&TSerial::OnData)) return;
    }
}
