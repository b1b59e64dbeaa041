#include "platform/x11_keyboard.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

} // namespace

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
    // A round trip: the hint is settled on the server before the program goes on, so whoever
    // looks next (a task bar, a window manager) sees it as the window now is.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace platform::x11
