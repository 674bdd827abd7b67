#include "windows_host.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace yvn::host::win {

namespace {

// Longest argument we convert, in UTF-16 code units: the longest command line Windows takes.
constexpr int kMaxArgumentUnits = 32767;

std::string toStrictUtf8(const wchar_t* argument) {
    if (!argument || !*argument)
        return {};
    const int units = static_cast<int>(::wcsnlen(argument, kMaxArgumentUnits));
    // WC_ERR_INVALID_CHARS turns a lone surrogate into a failure instead of U+FFFD.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, units, nullptr,
                                            0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, units, utf8.data(), bytes,
                              nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

} // namespace

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(toStrictUtf8(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

} // namespace yvn::host::win
