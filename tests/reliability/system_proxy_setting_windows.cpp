#include "system_proxy_setting.h"

#include <QtEndian>
#include <windows.h>
#include <wininet.h>

namespace yvn::test {

namespace {

const wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t kDefaultConnection[] = L"DefaultConnectionSettings";

void append32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The settings of the default connection as Internet Options stores them: a format version, a
// change counter and the proxy flags, then the proxy, the bypass list and the configuration
// script's address, each after its length, and the automatic detection's fields (left empty).
QByteArray connectionSettings(const QByteArray& proxy) {
    QByteArray out;
    append32(out, 0x46);
    append32(out, 1);
    append32(out, PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY);
    append32(out, quint32(proxy.size()));
    out += proxy;
    append32(out, 0);
    append32(out, 0);
    return out + QByteArray(28, '\0');
}

std::optional<QByteArray> readSettings() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kConnections, kDefaultConnection, RRF_RT_REG_BINARY,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    QByteArray value(qsizetype(size), '\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kConnections, kDefaultConnection, RRF_RT_REG_BINARY,
                     nullptr, value.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.truncate(qsizetype(size));
    return value;
}

bool writeSettings(const QByteArray& value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, kConnections, kDefaultConnection, REG_BINARY,
                           value.constData(), DWORD(value.size())) == ERROR_SUCCESS;
}

} // namespace

SystemProxySetting::SystemProxySetting(const QString& proxy) : m_previous(readSettings()) {
    m_applied = writeSettings(connectionSettings(proxy.toLatin1()));
}

// The registry outlives the test: the user's own setting comes back.
SystemProxySetting::~SystemProxySetting() {
    if (m_previous)
        writeSettings(*m_previous);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kConnections, kDefaultConnection);
}

} // namespace yvn::test
