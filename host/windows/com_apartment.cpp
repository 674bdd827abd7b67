/*
 * Puts the calling thread in a single-threaded COM apartment; each successful initialisation needs
 * one uninitializeCom().
 */
#include "windows_host.h"

#include <objbase.h>

namespace yvn::host::win {

bool initializeComApartment() {
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(result);
}

void uninitializeCom() {
    ::CoUninitialize();
}

} // namespace yvn::host::win
