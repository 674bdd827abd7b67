#include "system_proxy_setting.h"

#include <QtGlobal>

namespace yvn::test {

namespace {

// Every variable that could add to or override the proxy, or name a desktop whose own
// settings Qt would read instead.
const char* const kOtherVariables[] = {"no_proxy",
                                       "NO_PROXY",
                                       "all_proxy",
                                       "ALL_PROXY",
                                       "HTTP_PROXY",
                                       "HTTPS_PROXY",
                                       "XDG_CURRENT_DESKTOP",
                                       "DESKTOP_SESSION",
                                       "GNOME_DESKTOP_SESSION_ID",
                                       "KDE_FULL_SESSION"};

} // namespace

// The variables belong to this process alone: nothing to put back for anyone else.
SystemProxySetting::SystemProxySetting(const QString& proxy) {
    for (const char* name : kOtherVariables)
        qunsetenv(name);
    const QByteArray url = "http://" + proxy.toUtf8();
    m_applied = qputenv("http_proxy", url) && qputenv("https_proxy", url);
}

SystemProxySetting::~SystemProxySetting() {
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
}

} // namespace yvn::test
