// Arrival and removal of serial devices while the program runs: inotify on /dev and on the port
// folder, read on the GUI thread through a socket notifier.
#include "platform/serial_ports_linux.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// udev adds its /dev/serial links and permissions a moment after the node appears; a second
// look then catches a port that the override folder names by such a link.
constexpr int LATE_ARRIVAL_MS = 1000;

constexpr uint32_t WATCHED = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// What a watched folder is watched for: the rule's nodes (/dev), the port links (the port
// folder), or the targets of those links by name (/dev/pts, /dev/serial/by-id, ...). One folder
// may be all three; inotify gives it one watch number.
struct Interest {
    bool nodes = false;
    bool links = false;
    std::set<std::string> names;
};

struct Watch {
    int fd = -1;
    std::map<int, Interest> watches;
    QPointer<QSocketNotifier> notifier;
};

Watch& watch() {
    static Watch w;
    return w;
}

bool startsWith(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool isPortNode(const char* name) {
    return startsWith(name, "ttyS") || startsWith(name, "ttyUSB") || startsWith(name, "ttyACM");
}

bool isPortLink(const char* name) {
    if (!startsWith(name, "COM") || !name[3]) return false;
    for (const char* p = name + 3; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

void readEvents() {
    Watch& w = watch();
    alignas(inotify_event) char buffer[4096];
    std::vector<DeviceChangeMessage> changes;
    bool lateLook = false;
    for (;;) {
        ssize_t n = ::read(w.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            // Events still queued from folders no longer watched carry old watch numbers.
            if (!(event->mask & WATCHED) || event->len == 0) continue;
            auto found = w.watches.find(event->wd);
            if (found == w.watches.end()) continue;
            const Interest& interest = found->second;
            DeviceChangeMessage message;
            message.arrival = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            bool node = interest.nodes && isPortNode(event->name);
            message.portDevice =
                node || (interest.links && isPortLink(event->name)) || interest.names.count(event->name) > 0;
            // Other names in a target's folder (other terminals in /dev/pts) are no news.
            if (!message.portDevice && !interest.nodes && !interest.links) continue;
            if (node && message.arrival) lateLook = true;
            // One delivery per run of equal changes: a burst of nodes needs one rescan.
            if (!changes.empty() && changes.back().arrival == message.arrival &&
                changes.back().portDevice == message.portDevice)
                continue;
            changes.push_back(message);
        }
    }
    // The links may point elsewhere now.
    if (!changes.empty()) detail::restartPortWatch();
    for (auto& message : changes) {
        try {
            notifyPortChange(message);
        } catch (...) {
            reportGuiException(std::current_exception());
        }
    }
    if (lateLook && QCoreApplication::instance())
        QTimer::singleShot(LATE_ARRIVAL_MS, QCoreApplication::instance(), [] {
            notifyPortChange(DeviceChangeMessage{true, true});
        });
}

} // namespace

namespace detail {

void restartPortWatch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !isGuiThread()) return;
    Watch& w = watch();
    if (w.fd < 0) {
        w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.fd < 0) return;
    }
    if (!w.notifier) {
        w.notifier = new QSocketNotifier(w.fd, QSocketNotifier::Read, app);
        QObject::connect(w.notifier, &QSocketNotifier::activated, w.notifier, [] { readEvents(); });
    }
    for (auto& [wd, interest] : w.watches) ::inotify_rm_watch(w.fd, wd);
    w.watches.clear();
    auto add = [&](const std::string& dir) -> Interest* {
        int wd = ::inotify_add_watch(w.fd, dir.c_str(), WATCHED | IN_ONLYDIR);
        return wd < 0 ? nullptr : &w.watches[wd];
    };
    if (Interest* i = add(deviceRoot())) i->nodes = true;
    std::string folder = portFolder();
    if (folder.empty()) return;
    // For a path that does not exist yet, the nearest folder that does, for the name of the
    // next step (the user makes the port folder while the program runs, udev makes by-id).
    std::error_code error;
    auto addNearest = [&](fs::path path) {
        while (path.has_parent_path() && path.parent_path() != path) {
            fs::path parent = path.parent_path();
            if (fs::is_directory(parent, error)) {
                if (Interest* i = add(parent)) i->names.insert(path.filename());
                return;
            }
            path = parent;
        }
    };
    if (!fs::is_directory(folder, error)) {
        fs::path path = fs::path(folder).lexically_normal();
        addNearest(path.has_filename() ? path : path.parent_path());
        return;
    }
    if (Interest* i = add(folder)) i->links = true;
    // The folders of the links' targets: the link's own target (a /dev/serial/by-id name, a
    // pseudo-terminal) and the device it resolves to.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename();
        if (!isPortLink(name.c_str()) || !entry.is_symlink(error)) continue;
        fs::path target = fs::read_symlink(entry.path(), error);
        if (error) continue;
        if (target.is_relative()) target = fs::path(folder) / target;
        for (fs::path path : {target.lexically_normal(), fs::weakly_canonical(target, error)})
            addNearest(path);
    }
}

} // namespace detail
} // namespace platform

static void startPortWatchWithApplication() {
    platform::detail::restartPortWatch();
}
Q_COREAPP_STARTUP_FUNCTION(startPortWatchWithApplication)
