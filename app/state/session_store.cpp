/*
 * Keeps session tokens in a credential store, one entry per server. Callers turn an API base into
 * a scope with sessionScope and pass it to read, write or remove, which derive the entry's key
 * from it, so the same scope must be used throughout.
 */
#include "state/session_store.h"

#include "platform/platform.h"

#include <QUrl>

namespace yvn {

namespace {

int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    // Equals what QUrl::port() gives for no port, so another scheme's explicit port is kept.
    return -1;
}

} // namespace

QString sessionScope(const QString& base, const std::optional<QString>& launch) {
    const QUrl url(base);
    if (launch && base == *launch && url.scheme() == QLatin1String("http") &&
        url.host() == QLatin1String("127.0.0.1") && url.port() != -1)
        return QStringLiteral("local-launcher");
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6 literal
    QString origin = url.scheme() + QLatin1String("://") + host;
    // With https, port 443 is dropped and 8443 is kept, so both spellings of a default port share
    // one entry.
    if (url.port() != -1 && url.port() != defaultPort(url.scheme()))
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

QString sessionEntryKey(const QString& scope) {
    const QByteArray encoded = scope.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
    return QStringLiteral("yvn_session_") + QString::fromLatin1(encoded).remove(QLatin1Char('='));
}

SecureSessionStore::SecureSessionStore(CredentialStore* store) : m_store(store) {}

CredentialStore& SecureSessionStore::store() {
    // Looked up at each call, not stored.
    return m_store ? *m_store : Platform::instance().credentials();
}

QCoro::Task<std::optional<QString>> SecureSessionStore::read(QString scope) {
    co_return co_await store().read(sessionEntryKey(scope));
}

QCoro::Task<> SecureSessionStore::write(QString scope, QString token) {
    co_await store().write(sessionEntryKey(scope), token);
}

QCoro::Task<> SecureSessionStore::remove(QString scope) {
    co_await store().remove(sessionEntryKey(scope));
}

} // namespace yvn
