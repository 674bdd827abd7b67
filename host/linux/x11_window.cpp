/*
 * Talks to the X server directly over a connection the caller owns. Requests that change a window
 * are queued and then flushed, while queries wait for a reply that has to be freed here. Names are
 * turned into atoms first, and a failed lookup gives XCB_ATOM_NONE, which callers check before
 * relying on it.
 */
#include "x11_window.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace yvn::host::x11 {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 makes the server create the atom if no client has used the name yet.
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed request leaves reply null, which free() accepts.
    std::free(reply);
    return result;
}

} // namespace

void placeWindow(void* connection, std::uint32_t window, const PhysicalRect& rect) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    // X carries positions as signed and sizes as unsigned 32-bit values.
    const std::uint32_t values[] = {std::uint32_t(rect.x), std::uint32_t(rect.y),
                                    std::uint32_t(rect.width), std::uint32_t(rect.height)};
    // A position of -5 keeps its bit pattern through the unsigned cast, so the server still reads
    // it as -5.
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Without the flush the request could sit in the client's output buffer.
    xcb_flush(c);
}

std::optional<PhysicalRect> windowGeometry(void* connection, std::uint32_t window) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!reply)
        return std::nullopt;
    // The position is relative to the parent window, which may be the window manager's frame and
    // not the root.
    const PhysicalRect rect{reply->x, reply->y, reply->width, reply->height};
    std::free(reply);
    return rect;
}

bool isCloseRequest(void* connection, const void* event) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit of response_type marks events sent by another client, as window managers do, so
    // it is masked off before comparing.
    if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* message = static_cast<const xcb_client_message_event_t*>(event);
    // data32 is meaningful only for messages made of 32-bit items.
    if (message->format != 32)
        return false;
    auto* c = static_cast<xcb_connection_t*>(connection);
    // The atoms never change for the life of the connection; ask the server once.
    static const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    return protocols != XCB_ATOM_NONE && message->type == protocols &&
           message->data.data32[0] == deleteWindow;
}

void setThemeVariant(void* connection, std::uint32_t window, bool dark) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    const xcb_atom_t property = atom(c, "_GTK_THEME_VARIANT");
    const xcb_atom_t type = atom(c, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    const char* value = dark ? "dark" : "light";
    // The 8 means byte-sized items, so the length is a byte count, 4 for "dark", without the
    // closing null.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        std::uint32_t(std::strlen(value)), value);
    xcb_flush(c);
}

} // namespace yvn::host::x11
