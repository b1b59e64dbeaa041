/*
 * Drives a window of a separate X client through raw XCB requests, so a test can play a second
 * program that competes with the program under test for stacking and keyboard focus. The
 * constructor opens the connection, creates, maps and raises the window, and blocks on a round
 * trip before it returns. Each public query except connected() checks connected() first, then
 * sends a request, blocks on its reply and frees that reply itself. takeKeyboard waits for the
 * window to become viewable before it asks for focus. keysReceived adds the key presses queued on
 * the connection to keys_, the only state kept besides the connection.
 */
#include "tests/xserver/other_program.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace xserver {

// c stays null only when construction never reached xcb_connect; root and window stay 0 when no
// screen was found, and connected() reads a 0 window as not connected.
struct OtherProgram::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
};

OtherProgram::OtherProgram(int left, int top, int width, int height) : x_(std::make_unique<Connection>()) {
    int screenNumber = 0;
    // With a null display name xcb_connect uses the DISPLAY environment variable and writes the
    // screen it names into screenNumber.
    x_->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x_->c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x_->c));
    // Steps to the screen DISPLAY names, for example one step for ":0.1"; it stops early if the
    // server has fewer screens, and the check below then gives up.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    x_->root = it.data->root;
    x_->window = xcb_generate_id(x_->c);
    // The values must follow the bit order of the mask below: the back pixel first, then the event
    // mask. Key presses feed keysReceived.
    const std::uint32_t values[] = {it.data->black_pixel,
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(x_->c, XCB_COPY_FROM_PARENT, x_->window, x_->root, std::int16_t(left),
                      std::int16_t(top), std::uint16_t(width), std::uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_NORMAL_HINTS: the place is the user's, so a window manager keeps it there.
    constexpr std::uint32_t userPosition = 1, userSize = 2;
    // WM_SIZE_HINTS is 18 32-bit fields. The flags come first and the position and size next; the
    // zero-filled rest leaves the other hints unset.
    std::uint32_t sizeHints[18] = {userPosition | userSize, std::uint32_t(left), std::uint32_t(top),
                                   std::uint32_t(width), std::uint32_t(height)};
    xcb_change_property(x_->c, XCB_PROP_MODE_REPLACE, x_->window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    xcb_map_window(x_->c, x_->window);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_->c, x_->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // A reply comes only after every earlier request has been processed, so the window exists and
    // has been mapped and raised before the constructor returns.
    free(xcb_get_input_focus_reply(x_->c, xcb_get_input_focus(x_->c), nullptr)); // a round trip
}

OtherProgram::~OtherProgram() {
    if (x_->c) xcb_disconnect(x_->c);
}

bool OtherProgram::connected() const {
    return x_->c && !xcb_connection_has_error(x_->c) && x_->window != 0;
}

// The viewable wait below polls at most 200 times 10 ms, that is 2 s, and then goes on whether or
// not the window is viewable.
bool OtherProgram::takeKeyboard() {
    if (!connected()) return false;
    // A window is viewable only once it is mapped (a window manager maps it late); the focus
    // cannot go to a window that is not.
    for (int attempt = 0; attempt < 200; ++attempt) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x_->c, xcb_get_window_attributes(x_->c, x_->window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (viewable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (windowManagerRuns()) {
        // A switch as a task bar makes it: the window manager raises the window and gives it
        // the keyboard.
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = x_->window;
        activate.type = atom("_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 2; // from a pager or task bar, the user's own choice
        activate.data.data32[1] = XCB_CURRENT_TIME;
        // Per EWMH, a client message sent to the root with the substructure masks reaches the
        // window manager, which acts on it.
        xcb_send_event(x_->c, 0, x_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&activate));
        xcb_flush(x_->c);
        // Waits at most 300 times 10 ms, that is 3 s, for the window manager to move the focus.
        for (int attempt = 0; attempt < 300 && !hasKeyboard(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return hasKeyboard();
    }
    // Without a window manager a program raises its window and takes the keyboard itself.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_->c, x_->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The checked request returns a refusal, such as focus on a window that is not viewable, as an
    // error here instead of an asynchronous event.
    xcb_generic_error_t* error =
        xcb_request_check(x_->c, xcb_set_input_focus_checked(x_->c, XCB_INPUT_FOCUS_POINTER_ROOT, x_->window,
                                                             XCB_CURRENT_TIME));
    free(error);
    return !error && hasKeyboard();
}

// only_if_exists is 0, so the server creates the atom if it is missing; a failed reply gives
// XCB_ATOM_NONE.
std::uint32_t OtherProgram::atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x_->c, xcb_intern_atom(x_->c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

bool OtherProgram::windowManagerRuns() {
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        x_->c, xcb_get_property(x_->c, 0, x_->root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // The value length is counted in bytes, so 4 means at least one window id is set.
    const bool runs = check && xcb_get_property_value_length(check) >= 4;
    free(check);
    return runs;
}

std::uint32_t OtherProgram::transientFor(std::uint32_t other) {
    if (!connected()) return 0;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x_->c, xcb_get_property(x_->c, 0, other, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // The first 32-bit value is the owner's window id; a missing or empty property gives 0.
    const std::uint32_t owner = reply && xcb_get_property_value_length(reply) >= 4
                                    ? *static_cast<const std::uint32_t*>(xcb_get_property_value(reply))
                                    : 0;
    free(reply);
    return owner;
}

bool OtherProgram::hasKeyboard() {
    if (!connected()) return false;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(x_->c, xcb_get_input_focus(x_->c), nullptr);
    const bool has = reply && reply->focus == x_->window;
    free(reply);
    return has;
}

void OtherProgram::drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
        // The top bit marks events sent with SendEvent, so masking it counts synthetic key presses
        // as well.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) ++keys_;
        free(event);
    }
}

int OtherProgram::keysReceived() {
    if (!connected()) return 0;
    // Events the server generated before this request are queued before its reply arrives, so the
    // drain below sees them all.
    free(xcb_get_input_focus_reply(x_->c, xcb_get_input_focus(x_->c), nullptr)); // all sent before is in
    drainEvents();
    return keys_;
}

bool OtherProgram::isAbove(std::uint32_t other) {
    if (!connected()) return false;
    // The tree's children are listed bottom to top, so a higher index lies higher in the stacking
    // order.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_->c, xcb_query_tree(x_->c, x_->root), nullptr);
    if (!tree) return false;
    // The root's children, bottom first; a window manager's frames hold the program's windows.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // Climbs at most 16 levels to the root's child, which is the frame when a window manager has
    // reparented the window; if a query fails, it stops at the window reached so far.
    auto topLevelOf = [&](xcb_window_t w) {
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t* up = xcb_query_tree_reply(x_->c, xcb_query_tree(x_->c, w), nullptr);
            if (!up) return w;
            const xcb_window_t parent = up->parent;
            free(up);
            if (parent == x_->root || parent == 0) return w;
            w = parent;
        }
        return w;
    };
    const xcb_window_t mine = topLevelOf(x_->window), theirs = topLevelOf(other);
    int myPlace = -1, theirPlace = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == mine) myPlace = i;
        if (children[i] == theirs) theirPlace = i;
    }
    free(tree);
    // If either top-level window is not a child of the root, the result is false, not a guess.
    return myPlace >= 0 && theirPlace >= 0 && myPlace > theirPlace;
}

bool OtherProgram::asksForAttention(std::uint32_t other) {
    if (!connected()) return false;
    xcb_get_property_reply_t* hints = xcb_get_property_reply(
        x_->c, xcb_get_property(x_->c, 0, other, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 1), nullptr);
    // Per ICCCM, the first WM_HINTS field holds the flags, and this bit is the urgency hint.
    constexpr std::uint32_t urgencyHint = 1u << 8;
    const bool urgent = hints && hints->format == 32 && xcb_get_property_value_length(hints) >= 4 &&
                        (*static_cast<const std::uint32_t*>(xcb_get_property_value(hints)) & urgencyHint);
    free(hints);
    return urgent;
}

} // namespace xserver
