/*
 * Reads and restores where a top-level window sits, lists the monitors it can sit on, and finds a
 * monitor's DPI and the window's icon. readPlacement, applyPlacement and monitorWorkAreas share
 * workspace coordinates, so a remembered rectangle can be compared with a listed work area and
 * handed back unchanged. placeWindow takes screen coordinates for a top-level window instead, so
 * its numbers must not be mixed with theirs. No state is kept between calls.
 */
#include "windows_host.h"

#include <windows.h>

#include <shellscalingapi.h>

namespace yvn::host::win {

unsigned dpiForNearestMonitor(int x, int y) {
    const POINT point{x, y};
    HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    // A zero DPI counts as a failure, so a caller may divide by the result; 96 is the Windows
    // value for 100% scaling.
    if (!monitor || FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) ||
        dpiX == 0)
        return 96;
    return dpiX;
}

bool placeWindow(void* window, int x, int y, int width, int height) {
    return ::SetWindowPos(static_cast<HWND>(window), nullptr, x, y, width, height,
                          SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

namespace {

std::string utf8(const wchar_t* text) {
    // With length -1 the count includes the terminating null: "AB" gives 3 and a string of 2,
    // empty text gives 1 and a failure 0. The second call writes its null onto the string's own
    // terminator.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string result(std::size_t(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

// Window placements are in workspace coordinates: screen coordinates less the offset of the
// primary monitor's work area (a task bar at the top or left moves the origin).
POINT workspaceOffset() {
    const POINT origin{0, 0};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = ::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    if (!primary || !::GetMonitorInfoW(primary, &info))
        return POINT{0, 0};
    // A 48 pixel task bar at the top of the primary monitor gives {0, 48}; one at the bottom
    // leaves the origin alone and gives {0, 0}.
    return POINT{info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* areas = reinterpret_cast<std::vector<MonitorWorkArea>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // TRUE goes on with the enumeration, so an unreadable monitor is left out without losing the
    // ones after it.
    if (!::GetMonitorInfoW(monitor, &info))
        return TRUE;
    const POINT offset = workspaceOffset();
    MonitorWorkArea area{utf8(info.szDevice), info.rcWork.left - offset.x,
                         info.rcWork.top - offset.y, info.rcWork.right - offset.x,
                         info.rcWork.bottom - offset.y};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        areas->insert(areas->begin(), area);
    else
        areas->push_back(area);
    return TRUE;
}

} // namespace

bool readPlacement(void* window, Placement& placement) {
    const auto hwnd = static_cast<HWND>(window);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!::GetWindowPlacement(hwnd, &wp))
        return false;
    placement.left = wp.rcNormalPosition.left;
    placement.top = wp.rcNormalPosition.top;
    placement.right = wp.rcNormalPosition.right;
    placement.bottom = wp.rcNormalPosition.bottom;
    placement.maximized = wp.showCmd == SW_SHOWMAXIMIZED || ::IsZoomed(hwnd);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // The name is extra: when the monitor cannot be read, placement.monitor keeps its former value
    // and the call still succeeds.
    if (HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
        monitor && ::GetMonitorInfoW(monitor, &info))
        placement.monitor = utf8(info.szDevice);
    return true;
}

bool applyPlacement(void* window, const Placement& placement) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.showCmd = SW_HIDE; // shown later, once the first frame is ready
    wp.rcNormalPosition = RECT{placement.left, placement.top, placement.right, placement.bottom};
    return ::SetWindowPlacement(static_cast<HWND>(window), &wp) != FALSE;
}

std::vector<MonitorWorkArea> monitorWorkAreas() {
    std::vector<MonitorWorkArea> areas;
    ::EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

void setProgramIcon(void* window) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // LR_SHARED leaves the icon owned by the system, so it must not be destroyed here.
    const auto load = [instance](int metric) {
        const int size = ::GetSystemMetrics(metric);
        return reinterpret_cast<LPARAM>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, LR_SHARED));
    };
    const auto hwnd = static_cast<HWND>(window);
    // A failed load is skipped because sending WM_SETICON with 0 would remove the icon the window
    // has.
    if (const LPARAM big = load(SM_CXICON))
        ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, big);
    if (const LPARAM small = load(SM_CXSMICON))
        ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, small);
}

} // namespace yvn::host::win
