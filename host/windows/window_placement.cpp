#include "windows_host.h"

#include <windows.h>

#include <shellscalingapi.h>

namespace yvn::host::win {

unsigned dpiForNearestMonitor(int x, int y) {
    const POINT point{x, y};
    HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitor || FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) ||
        dpiX == 0)
        return 96;
    return dpiX;
}

bool placeWindow(void* window, int x, int y, int width, int height) {
    return ::SetWindowPos(static_cast<HWND>(window), nullptr, x, y, width, height,
                          SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

void setProgramIcon(void* window) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto load = [instance](int metric) {
        const int size = ::GetSystemMetrics(metric);
        return reinterpret_cast<LPARAM>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, LR_SHARED));
    };
    const auto hwnd = static_cast<HWND>(window);
    if (const LPARAM big = load(SM_CXICON))
        ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, big);
    if (const LPARAM small = load(SM_CXSMICON))
        ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, small);
}

} // namespace yvn::host::win
