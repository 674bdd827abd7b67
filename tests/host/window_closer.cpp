// yvn_window_closer <title> <timeout-ms>: waits for a mapped top-level window with the given
// title on $DISPLAY and asks it to close with WM_DELETE_WINDOW, as a window manager does
// when the user presses the close button. Exit code 0 once sent, 1 when no such window
// appeared in time, 2 without a display, 3 when the server refused the message.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::string textProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type) {
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    if (!reply)
        return {};
    std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                        xcb_atom_t netWmName, xcb_atom_t utf8) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        const xcb_window_t window = children[i];
        const bool named = textProperty(c, window, netWmName, utf8) == title ||
                           textProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title;
        if (named && viewable(c, window))
            found = window;
    }
    std::free(tree);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string title = argv[1];
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[2]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    while (std::chrono::steady_clock::now() < deadline) {
        const xcb_window_t window = findWindow(c, root, title, netWmName, utf8);
        if (window != XCB_WINDOW_NONE) {
            // Leave the program a moment after mapping, as a user would.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // Checked, so the server has handled the request before we disconnect.
            xcb_generic_error_t* error =
                xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&event)));
            const int code = error ? 3 : 0;
            std::free(error);
            xcb_disconnect(c);
            return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(c);
    return 1;
}
