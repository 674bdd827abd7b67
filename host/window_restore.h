#pragma once

#include <string>
#include <vector>

namespace yvn::host {

// A rectangle in the coordinates the window system places windows in.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// One monitor: its name as the window system calls it and its work area (the screen less
// the task bar and docked bars).
struct MonitorArea {
    std::string name;
    WindowRect workArea;
};

// What the program remembered of its window when it last closed.
struct RememberedWindow {
    WindowRect normal; // the place and size of the window when not maximised
    bool maximized = false;
    std::string monitor;
};

struct RestoredWindow {
    WindowRect normal;
    bool maximized = false;
    int monitor = 0; // index into the monitors given
};

// Where the window reopens: on the monitor it was on when that monitor is still there
// (else on the one it overlaps most, else the first, the primary), no larger than that
// monitor's work area and moved inside it. `monitors` lists the primary first; it is never
// empty.
RestoredWindow restoreWindow(const RememberedWindow& remembered,
                             const std::vector<MonitorArea>& monitors);

// A remembered size too small to be a window the user made is not used.
bool isUsableRemembered(const RememberedWindow& remembered);

} // namespace yvn::host
