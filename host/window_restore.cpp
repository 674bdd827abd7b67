/*
 * Plain rectangle arithmetic, with no state and no window system calls. restoreWindow() picks a
 * monitor by name, or failing that by overlap, then shrinks the window to its work area and shifts
 * it inside. It does not call isUsableRemembered(); that check is left to the caller.
 */
#include "window_restore.h"

#include <algorithm>

namespace yvn::host {

namespace {

// Edges are computed in 64 bits, since x + width of stored values could overflow an int.
// Rectangles that only touch share 0.
long long overlap(const WindowRect& a, const WindowRect& b) {
    const long long left = std::max(a.x, b.x);
    const long long right =
        std::min(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
    const long long top = std::max(a.y, b.y);
    const long long bottom =
        std::min(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

int monitorFor(const RememberedWindow& remembered, const std::vector<MonitorArea>& monitors) {
    if (!remembered.monitor.empty()) {
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].name == remembered.monitor)
                return static_cast<int>(i);
    }
    // The monitor is gone (or was never named): the one the window overlaps most.
    int best = 0;
    long long bestOverlap = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long shared = overlap(remembered.normal, monitors[i].workArea);
        // Strictly greater, so a tie keeps the earlier monitor and no overlap at all leaves index
        // 0.
        if (shared > bestOverlap) {
            bestOverlap = shared;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

bool isUsableRemembered(const RememberedWindow& remembered) {
    return remembered.normal.width >= 200 && remembered.normal.height >= 150;
}

RestoredWindow restoreWindow(const RememberedWindow& remembered,
                             const std::vector<MonitorArea>& monitors) {
    RestoredWindow restored;
    restored.maximized = remembered.maximized;
    restored.normal = remembered.normal;
    if (monitors.empty())
        return restored;
    restored.monitor = monitorFor(remembered, monitors);
    const WindowRect& area = monitors[std::size_t(restored.monitor)].workArea;
    WindowRect& window = restored.normal;
    // Size comes before position: std::clamp needs its upper bound not below its lower. In a work
    // area 1366 wide at x = 0, a window 800 wide at x = 1000 moves to 566.
    window.width = std::min(window.width, area.width);
    window.height = std::min(window.height, area.height);
    window.x = std::clamp(window.x, area.x, area.x + area.width - window.width);
    window.y = std::clamp(window.y, area.y, area.y + area.height - window.height);
    return restored;
}

} // namespace yvn::host
