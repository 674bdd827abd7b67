#pragma once

#include "dpi_scaling.h"

#include <cstdint>
#include <optional>

namespace yvn::host::x11 {

// Window operations Qt 6.4 offers no public call for, done on the X connection Qt opened.
// `connection` is the xcb_connection_t* of the application.

// Moves and sizes the window in device pixels.
void placeWindow(void* connection, std::uint32_t window, const PhysicalRect& rect);

// The window's geometry as the X server holds it.
std::optional<PhysicalRect> windowGeometry(void* connection, std::uint32_t window);

// Whether `event` (an xcb_generic_event_t*) is the window manager's request to close a
// window (WM_PROTOCOLS / WM_DELETE_WINDOW), as sent for the title bar's close button.
bool isCloseRequest(void* connection, const void* event);

// Asks the window manager for a dark or light title bar (_GTK_THEME_VARIANT).
void setThemeVariant(void* connection, std::uint32_t window, bool dark);

} // namespace yvn::host::x11
