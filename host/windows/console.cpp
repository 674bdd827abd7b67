#include "windows_host.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace yvn::host::win {

void attachConsole() {
    if (::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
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
