#include "platform/x11_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace platform::x11 {

namespace {

// The toolkit's own connection: requests on it are ordered with the toolkit's, so an answer
// takes account of every request the program has made before.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = owned(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a window manager names as its own on the root window (it may hold the focus while
// no program has it).
xcb_window_t windowManagerWindow(xcb_connection_t* c, xcb_window_t root) {
    static const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    auto reply =
        owned(xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The toolkit asks for the keyboard for a modal window when it learns that the window is
// mapped. For a window opened while another program has the keyboard, that report is held back
// until the user comes back to the program, and then given to the toolkit as the server's own.
class ActivationWithheld : public QAbstractNativeEventFilter, public QObject {
public:
    static ActivationWithheld& instance() {
        static auto* filter = [] {
            auto* f = new ActivationWithheld;
            qApp->installNativeEventFilter(f);
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void add(QWidget* window) { windows_[xcb_window_t(window->winId())] = {window, false}; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (windows_.empty() || eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const bool sentByAClient = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            auto it = windows_.find(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            if (sentByAClient || it == windows_.end() || it->second.heldBack) return false;
            it->second.heldBack = true;
            return true;
        }
        case XCB_FOCUS_IN: {
            // The server gave the keyboard to a window of ours.
            const auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
            if (focus->detail <= XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL) release();
            return false;
        }
        default:
            return false;
        }
    }

    // A click into a held-back window asks for the keyboard without the X server moving it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!windows_.empty() && event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            for (const auto& [id, held] : windows_)
                if (held.window && held.window == static_cast<QWidget*>(watched)->window()) {
                    release();
                    break;
                }
        return false;
    }

private:
    struct Held {
        QPointer<QWidget> window;
        bool heldBack = false; // its map report came and was kept from the toolkit
    };

    void release() {
        xcb_connection_t* c = connection();
        std::map<xcb_window_t, Held> windows;
        windows.swap(windows_);
        if (!c) return;
        for (const auto& [id, held] : windows) {
            if (!held.heldBack || !held.window || !held.window->isVisible()) continue;
            xcb_map_notify_event_t mapped{};
            mapped.response_type = XCB_MAP_NOTIFY;
            mapped.event = id;
            mapped.window = id;
            xcb_send_event(c, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&mapped));
        }
        xcb_flush(c);
    }

    std::map<xcb_window_t, Held> windows_;
};

} // namespace

void withholdActivation(QWidget* window) {
    if (!connection() || !window) return;
    ActivationWithheld::instance().add(window);
}

std::optional<bool> keyboardInAnotherProgram() {
    xcb_connection_t* c = connection();
    if (!c || xcb_connection_has_error(c)) return std::nullopt;
    auto focus = owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus) return std::nullopt;
    const xcb_window_t window = focus->focus;
    if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
    // Every window the program made has an id from its connection's range.
    const xcb_setup_t* setup = xcb_get_setup(c);
    if ((window & ~setup->resource_id_mask) == setup->resource_id_base) return false;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
        if (window == it.data->root || window == windowManagerWindow(c, it.data->root)) return false;
    return true;
}

void setUrgent(QWidget* window, bool urgent) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = xcb_window_t(window->winId());
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon position, icon mask,
    // window group; bit 8 of the flags is the urgency hint.
    constexpr std::uint32_t urgencyHint = 1u << 8;
    constexpr int fields = 9;
    std::uint32_t hints[fields] = {};
    auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, fields), nullptr));
    if (reply && reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply.get()),
                    sizeof(std::uint32_t) * std::min<std::size_t>(fields, std::size_t(reply->value_len)));
    const std::uint32_t flags = urgent ? hints[0] | urgencyHint : hints[0] & ~urgencyHint;
    if (reply && reply->format == 32 && flags == hints[0]) return;
    hints[0] = flags;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, fields,
                        hints);
    xcb_flush(c);
}

} // namespace platform::x11
