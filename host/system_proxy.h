#pragma once

namespace yvn::host {

// Makes every connection of the program that keeps the default proxy (HTTP requests, the
// installer download, the realtime WebSocket) follow the system's proxy settings: Internet
// Options on Windows; the desktop's settings or http_proxy, https_proxy and no_proxy on
// Linux. Called once at start-up, before the application creates any network object.
void followSystemProxy();

} // namespace yvn::host
