#pragma once

#include <QImage>
#include <QString>

namespace yvn {
class YorvaneApp;
}

namespace yvn::shots {

// Waits until the window has finished loading what it shows: no list load in flight, no
// progress bar or spinner on screen, no transient notice, then a moment for the last
// layouts and pictures. Empty when it has; otherwise what was still loading after
// `timeoutMs`.
QString waitUntilSettled(YorvaneApp& window, int timeoutMs = 30000);

// The window as the user sees it: the page, with the dialog open over it (a page pushed
// over the window, or a sheet over the dimmed page) drawn where it lies.
QImage picture(YorvaneApp& window);

} // namespace yvn::shots
