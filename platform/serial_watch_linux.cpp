// Arrival and removal of serial devices while the program runs: inotify on /dev and on the port
// folder, read on the GUI thread through a socket notifier.
#include "platform/serial_ports_linux.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// udev adds its /dev/serial links and permissions a moment after the node appears; a second
// look then catches a port that the override folder names by such a link.
constexpr int LATE_ARRIVAL_MS = 1000;

constexpr uint32_t WATCHED = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

struct Watch {
    int fd = -1;
    int devWatch = -1;
    int folderWatch = -1;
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
            if (!(event->mask & WATCHED) || event->len == 0) continue;
            DeviceChangeMessage message;
            message.arrival = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            message.portDevice =
                event->wd == w.folderWatch ? isPortLink(event->name) : isPortNode(event->name);
            if (event->wd == w.devWatch && message.portDevice && message.arrival) lateLook = true;
            // One delivery per run of equal changes: a burst of nodes needs one rescan.
            if (!changes.empty() && changes.back().arrival == message.arrival &&
                changes.back().portDevice == message.portDevice)
                continue;
            changes.push_back(message);
        }
    }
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
    if (w.devWatch >= 0) ::inotify_rm_watch(w.fd, w.devWatch);
    if (w.folderWatch >= 0) ::inotify_rm_watch(w.fd, w.folderWatch);
    std::string devDir = deviceRoot();
    w.devWatch = ::inotify_add_watch(w.fd, devDir.c_str(), WATCHED | IN_ONLYDIR);
    std::string folder = portFolder();
    w.folderWatch = folder.empty() ? -1 : ::inotify_add_watch(w.fd, folder.c_str(), WATCHED | IN_ONLYDIR);
}

} // namespace detail
} // namespace platform

static void startPortWatchWithApplication() {
    platform::detail::restartPortWatch();
}
Q_COREAPP_STARTUP_FUNCTION(startPortWatchWithApplication)
