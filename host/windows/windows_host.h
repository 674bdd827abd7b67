#pragma once

// The Windows side of the host, kept free of Qt so it builds against the Windows headers
// alone. Window handles travel as void* (HWND) and messages as a pointer to MSG.

#include <string>
#include <vector>

namespace yvn::host::win {

// Attaches to the console of the parent process; without one, and only under a debugger,
// opens a console of its own for standard output and error.
void attachConsole();

// Makes this thread a single-threaded COM apartment, as the shell dialogs and media
// components expect.
bool initializeComApartment();
void uninitializeCom();

// The command line after the program path, split the Windows way, each argument as strict
// UTF-8 (at most 32767 UTF-16 units of it); an invalid or empty argument is an empty string.
std::vector<std::string> commandLineArguments();

// The DPI of the monitor nearest to the given point (96 when it cannot be told).
unsigned dpiForNearestMonitor(int x, int y);

// Moves and sizes the outer frame of a window, in physical pixels.
bool placeWindow(void* window, int x, int y, int width, int height);

// The normal (not maximised) place of a window as the window manager keeps it, in
// workspace coordinates and physical pixels, and whether it is maximised: the fields of the
// system's window placement structure the program remembers.
struct Placement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool maximized = false;
    std::string monitor; // device name of the monitor the window is on, UTF-8
};
bool readPlacement(void* window, Placement& placement);
// Sets the normal place, leaving the window hidden; the caller shows it (maximised or not).
bool applyPlacement(void* window, const Placement& placement);

// A monitor's device name and work area, in the workspace coordinates of Placement.
struct MonitorWorkArea {
    std::string name;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// Every monitor, the primary first.
std::vector<MonitorWorkArea> monitorWorkAreas();

// Gives the window the program's icon (resource 101) for its title bar and task bar button.
void setProgramIcon(void* window);

enum class TitleBarTheme { Unchanged, Light, Dark };
// Follows "AppsUseLightTheme" of the current user with the immersive dark title bar.
TitleBarTheme applySystemTheme(void* window);

enum class HostMessage { Other, ColourisationChanged, FontChanged, CloseRequested };
HostMessage classifyMessage(const void* message);

} // namespace yvn::host::win
