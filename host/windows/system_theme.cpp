/*
 * Applies the user's light or dark app setting from the registry to a title bar, and sorts native
 * messages into the host's own kinds. TopLevelWindow::nativeEvent() links the two: a colourisation
 * change makes it apply the theme again.
 */
#include "windows_host.h"

#include <windows.h>

#include <dwmapi.h>

namespace yvn::host::win {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

} // namespace

TitleBarTheme applySystemTheme(void* window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // A missing value, or one that is not a DWORD, leaves the title bar as it is.
    if (::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                       nullptr, &lightTheme, &size) != ERROR_SUCCESS)
        return TitleBarTheme::Unchanged;
    // 0 means dark, anything else light. DWM reads a four-byte BOOL here, so a C++ bool would not
    // do.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
    return dark ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

HostMessage classifyMessage(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    switch (msg->message) {
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return HostMessage::ColourisationChanged;
    case WM_FONTCHANGE:
        return HostMessage::FontChanged;
    case WM_CLOSE:
        return HostMessage::CloseRequested;
    default:
        return HostMessage::Other;
    }
}

} // namespace yvn::host::win
