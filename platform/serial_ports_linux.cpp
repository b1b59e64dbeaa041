/*
 * Maps COM port numbers to Linux serial device nodes and keeps track of ports that went away.
 * resolve() looks first for a COMn link in the port folder and otherwise uses a fixed naming rule.
 * It then checks that a character device stands behind the name and, for ttyS, a UART the kernel
 * found. The folder and device roots, the set of hung-up ports and the change hooks share one
 * mutex-guarded registry. When a port opened here hangs up, it is marked gone and a change notice
 * is posted to the GUI thread, which passes it to every registered hook.
 */
#include "platform/serial_ports_linux.h"

#include "platform/thread.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Identifies a node by its directory entry (dev, ino) and by the device number it stands for, so a
// node that was recreated or plugged in again compares unequal to the one recorded at hang-up.
struct NodeIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    dev_t rdev = 0;
    bool operator==(const NodeIdentity&) const = default;
};

struct Registry {
    std::mutex mutex;
    std::string folder; // empty: default
    std::string devDir = "/dev";
    std::string sysDir = "/sys/class/tty";
    // Port number to the identity of the node that was opened for that port and later hung up.
    std::map<int, NodeIdentity> gone;
    std::vector<std::pair<int, PortChangeHook>> hooks;
    int nextHookId = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string defaultFolder() {
    // Precedence: the environment override, then the XDG config directory, then HOME; an empty
    // result means no link folder is consulted.
    if (const char* env = std::getenv("VKM_PORT_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/vkmsetup/ports";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/vkmsetup/ports";
    return {};
}

// The rule's device name for a port number, or empty.
std::string ruleDeviceName(int number) {
    // Example: 3 gives ttyS2, 6 gives ttyUSB1, 13 gives ttyACM0, and 21 continues the serial ports
    // at ttyS4; 0 or 25 give an empty name.
    if (number >= 1 && number <= 4) return "ttyS" + std::to_string(number - 1);
    if (number >= 5 && number <= 12) return "ttyUSB" + std::to_string(number - 5);
    if (number >= 13 && number <= 20) return "ttyACM" + std::to_string(number - 13);
    if (number >= 21 && number <= 24) return "ttyS" + std::to_string(number - 17);
    return {};
}

bool isCharDevice(const std::string& path, NodeIdentity* identity = nullptr) {
    struct stat st {};
    // stat follows links, so a COMn link is judged by its target.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (identity) *identity = {st.st_dev, st.st_ino, st.st_rdev};
    return true;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as an existing entry.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A ttyS node stands for a UART only when the kernel found one; "type" is 0 (unknown) for the
// placeholders.
bool uartBehind(const std::string& sysDir, const std::string& name) {
    if (name.rfind("ttyS", 0) != 0) return true;
    std::ifstream type(sysDir + "/" + name + "/type");
    if (type) {
        int value = 0;
        type >> value;
        // A type file that cannot be parsed counts as no UART; when there is no type file at all,
        // the device entry decides.
        return bool(type) && value != 0;
    }
    return entryExists(sysDir + "/" + name + "/device");
}

struct Resolved {
    std::string path;   // what is opened
    std::string device; // links resolved
    bool present = false;
    NodeIdentity identity;
};

Resolved resolve(int number) {
    Resolved r;
    if (number < 1 || number > MAX_COM_PORT) return r;
    std::string folder, devDir, sysDir;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        folder = reg.folder.empty() ? defaultFolder() : reg.folder;
        devDir = reg.devDir;
        sysDir = reg.sysDir;
    }
    std::string link = folder.empty() ? std::string() : folder + "/COM" + std::to_string(number);
    // A link in the folder overrides the rule. If the link dangles, realpath fails and device
    // stays empty, so the port reports absent and the rule name is not tried.
    if (!link.empty() && entryExists(link)) {
        r.path = link;
        char* real = ::realpath(link.c_str(), nullptr);
        if (real) {
            r.device = real;
            std::free(real);
        }
    } else {
        std::string name = ruleDeviceName(number);
        if (name.empty()) return r;
        r.path = devDir + "/" + name;
        r.device = r.path;
    }
    if (r.device.empty()) return r;
    // The check uses the base name of the resolved device, so a COM1 link pointing at ttyS0 is
    // checked as ttyS0.
    r.present = isCharDevice(r.path, &r.identity) && uartBehind(sysDir, baseName(r.device));
    return r;
}

} // namespace

std::string portFolder() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.folder.empty() ? defaultFolder() : reg.folder;
}

void setPortFolder(const std::string& folder) {
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        reg.folder = folder;
    }
    detail::restartPortWatch();
}

void setDeviceRoots(const std::string& devDir, const std::string& sysTtyDir) {
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        reg.devDir = devDir.empty() ? "/dev" : devDir;
        reg.sysDir = sysTtyDir.empty() ? "/sys/class/tty" : sysTtyDir;
    }
    detail::restartPortWatch();
}

std::string deviceRoot() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.devDir;
}

std::string portDevicePath(int number) {
    return resolve(number).path;
}

std::string portDeviceName(int number) {
    return resolve(number).device;
}

bool serialPortPresent(int number) {
    Resolved r = resolve(number);
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.gone.find(number);
    if (it != reg.gone.end()) {
        // Gone until the node is replaced (a new device, or the old one plugged in again).
        if (r.present && it->second == r.identity) return false;
        // An absent port or a different node clears the mark, so the port can be reported present
        // again.
        reg.gone.erase(it);
    }
    return r.present;
}

std::shared_ptr<SerialDevice> openSerialPort(int number, int* error) {
    Resolved r = resolve(number);
    if (r.path.empty()) {
        if (error) *error = ENOENT;
        return nullptr;
    }
    auto device = SerialDevice::open(r.path, error);
    if (!device) return nullptr;
    // The identity recorded is the one taken when the port was opened, not one read at hang-up
    // time, when the node may already be gone.
    NodeIdentity identity = r.identity;
    device->setHangupHandler([number, identity] {
        {
            auto& reg = registry();
            std::lock_guard lock(reg.mutex);
            reg.gone[number] = identity;
        }
        // This runs on whichever thread noticed the hang-up, so only the registry update happens
        // here and the notification is posted to the GUI thread.
        postToGuiThread([] { notifyPortChange(DeviceChangeMessage{false, true}); });
    });
    return device;
}

int hookPortChanges(PortChangeHook hook) {
    int id;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        id = reg.nextHookId++;
        reg.hooks.emplace_back(id, std::move(hook));
    }
    detail::restartPortWatch();
    return id;
}

void unhookPortChanges(int id) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::erase_if(reg.hooks, [id](const auto& entry) { return entry.first == id; });
}

void notifyPortChange(DeviceChangeMessage message) {
    std::vector<std::pair<int, PortChangeHook>> hooks;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        // Hooks are called from a copy and outside the lock, so a hook may hook or unhook without
        // deadlocking.
        hooks = reg.hooks;
    }
    for (auto& [id, hook] : hooks) {
        {
            // A hook removed by an earlier one is not called any more.
            auto& reg = registry();
            std::lock_guard lock(reg.mutex);
            bool still = false;
            for (auto& entry : reg.hooks) still = still || entry.first == id;
            if (!still) continue;
        }
        // Each hook is given a fresh copy of the message.
        DeviceChangeMessage copy = message;
        hook(copy);
    }
}

} // namespace platform
