// Port numbers and Linux devices.
//
// COM1 ... COM99 name serial devices by one fixed rule, so a number keeps its device whatever
// else is plugged in:
//
//   COM1  - COM4    /dev/ttyS0   - /dev/ttyS3     on-board UARTs
//   COM5  - COM12   /dev/ttyUSB0 - /dev/ttyUSB7   USB serial adapters
//   COM13 - COM20   /dev/ttyACM0 - /dev/ttyACM7   USB modem-class (CDC ACM) devices
//   COM21 - COM24   /dev/ttyS4   - /dev/ttyS7     UARTs of add-on cards
//   COM25 - COM99   no device by the rule
//
// A folder of symlinks named COM1 ... COM99 overrides the rule for each name it holds (a user
// pins an adapter with `ln -s /dev/serial/by-id/usb-... COM3`; a link to nothing hides a port).
// The folder is the one given to setPortFolder, else $VKM_PORT_DIR, else
// $XDG_CONFIG_HOME/vkmsetup/ports, else ~/.config/vkmsetup/ports.
//
// A port is present when its device really is there: a character device node, and for ttyS
// names a UART behind it (the kernel keeps placeholder ttyS nodes without one). Nothing is
// opened to find out, since opening a tty may change another program's line.
#pragma once

#include "platform/serial_port.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

inline constexpr int MAX_COM_PORT = 99;

std::string portFolder();
// An empty folder name returns to the default.
void setPortFolder(const std::string& folder);
// Where /dev and /sys/class/tty are looked for; for tests. Empty names return to the defaults.
void setDeviceRoots(const std::string& devDir, const std::string& sysTtyDir);

// The path opened for COMn: the override link when there is one, else the rule's device node;
// empty when neither names a device. Presence is not checked.
std::string portDevicePath(int number);
// The device behind COMn with links resolved, for display ("/dev/ttyUSB0"); empty when none.
std::string portDeviceName(int number);
bool serialPortPresent(int number);

// Opens COMn exclusively. When the device goes away while open, the port counts as absent from
// then on (until its device node is replaced) and a removal reaches the port-change hooks on
// the GUI thread.
std::shared_ptr<SerialDevice> openSerialPort(int number, int* error = nullptr);

// A change in the watched folders, delivered on the GUI thread. portDevice is false for a
// change of something that is no serial port (another device node in /dev).
struct DeviceChangeMessage {
    bool arrival = true;
    bool portDevice = true;
};
using PortChangeHook = std::function<bool(DeviceChangeMessage&)>;

// Hooks are called in the order they were added; the watch of /dev and the port folder runs
// while the Qt application exists.
int hookPortChanges(PortChangeHook hook);
void unhookPortChanges(int id);
// Delivers a change to every hook at once. The watch and the hang-up path use it.
void notifyPortChange(DeviceChangeMessage message);

// The folder the rule's device nodes are in ("/dev" unless a test moved it).
std::string deviceRoot();

namespace detail {
// serial_watch_linux.cpp: (re)aims the watch at the current folders.
void restartPortWatch();
} // namespace detail

} // namespace platform
