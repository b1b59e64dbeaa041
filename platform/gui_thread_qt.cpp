// The GUI thread is the thread of the Qt application object.
#include "platform/application.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace platform {

// Returns false when no application object exists; otherwise it queues the call for the
// application object's thread, where it runs from the event loop, and returns what invokeMethod
// reports.
bool postToGuiThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // An exception must not unwind through Qt's event dispatch.
    return QMetaObject::invokeMethod(
        app,
        [call = std::move(call)] {
            try {
                call();
            } catch (...) {
                reportGuiException(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

// False while no application object exists, so then no thread counts as the GUI thread.
bool isGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Standard exceptions show their message; any other kind shows a fixed text, or nothing without
// Application.
void reportGuiException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (::Application)
            ::Application->ShowException(e);
        else
            std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        if (::Application) ::Application->ShowException(String("Unbekannter Fehler"));
    }
}

} // namespace platform
