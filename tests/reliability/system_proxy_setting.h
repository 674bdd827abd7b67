#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace yvn::test {

// The user's system proxy, set where the system keeps it for the duration of a test, and put
// back when this object goes: Internet Options on Windows (what WinHTTP reports to Qt), the
// proxy variables elsewhere, as a Linux machine without a desktop session has them (no
// no_proxy naming 127.0.0.1).
class SystemProxySetting {
public:
    // `proxy` is "host:port" of an HTTP proxy used for every protocol.
    explicit SystemProxySetting(const QString& proxy);
    ~SystemProxySetting();
    SystemProxySetting(const SystemProxySetting&) = delete;
    SystemProxySetting& operator=(const SystemProxySetting&) = delete;

    // False when the setting could not be written.
    bool applied() const { return m_applied; }

private:
    bool m_applied = false;
    // What was there before (nothing at all when empty).
    std::optional<QByteArray> m_previous;
};

} // namespace yvn::test
