#include "windows_host.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace yvn::host::win {

namespace {

// A GUI program starts with its C streams unbound unless the parent redirected them; after
// attaching to a console only the unbound ones are pointed at it, so redirections survive.
bool isBound(FILE* stream) {
    const int descriptor = ::_fileno(stream);
    return descriptor >= 0 && ::_get_osfhandle(descriptor) >= 0;
}

} // namespace

void attachConsole() {
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* unused = nullptr;
        if (!isBound(stdout))
            ::freopen_s(&unused, "CONOUT$", "w", stdout);
        if (!isBound(stderr))
            ::freopen_s(&unused, "CONOUT$", "w", stderr);
        std::ios::sync_with_stdio();
        return;
    }
    // Started from the desktop: only a debugging session gets a console of its own.
    if (!::IsDebuggerPresent() || !::AllocConsole())
        return;
    FILE* unused = nullptr;
    if (::freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        ::_dup2(::_fileno(stdout), 1);
    if (::freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        ::_dup2(::_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace yvn::host::win
