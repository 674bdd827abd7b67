#include "backend/api_config.h"

namespace yvn {

QString normalizeApiBaseUrl(const QString& candidate) {
    // Spaces between the slashes ("http://a.cn/ /") go too: a space left at the end would
    // pass validation, which trims, and then end up inside every request address.
    QString text = candidate.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text = text.chopped(1).trimmed();
    return text;
}

bool isValidApiBaseUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        return false;
    return url.query().isEmpty() && url.fragment().isEmpty() && !url.hasQuery() &&
           !url.hasFragment();
}

namespace {

bool isLocalLauncherAddress(const QString& text) {
    if (!isValidApiBaseUrl(text))
        return false;
    const QUrl url(text);
    // The host as written, not as QUrl reads it: QUrl turns "127.1" or "0x7f.1" into
    // "127.0.0.1", and only the literal address is the launcher's.
    const QString authority = text.section(QStringLiteral("://"), 1);
    const QString writtenHost = authority.left(authority.lastIndexOf(QLatin1Char(':')));
    // A port equal to the scheme's default counts as no port.
    return url.scheme() == QLatin1String("http") && writtenHost == QLatin1String("127.0.0.1") &&
           url.port(80) != 80 && url.port() > 0;
}

} // namespace

QString resolveApiBaseUrl(const std::optional<QString>& launch, const std::optional<QString>& saved,
                          const QString& productionBase) {
    const QString production = normalizeApiBaseUrl(productionBase);
    if (isValidApiBaseUrl(production))
        return production;
    const QString launched = normalizeApiBaseUrl(launch.value_or(QString()));
    if (isLocalLauncherAddress(launched))
        return launched;
    const QString stored = normalizeApiBaseUrl(saved.value_or(QString()));
    if (!stored.isEmpty() && isValidApiBaseUrl(stored))
        return stored;
    return kDevelopmentApiBase;
}

QString builtInProductionApiBase() {
    return QStringLiteral(YVN_PRODUCTION_API_BASE_URL);
}

QString resolveApiBaseUrl(const std::optional<QString>& launch,
                          const std::optional<QString>& saved) {
    return resolveApiBaseUrl(launch, saved, builtInProductionApiBase());
}

std::optional<QString> launchApiBaseFromEnvironment() {
    if (!qEnvironmentVariableIsSet("YVN_LAUNCH_API_BASE_URL"))
        return std::nullopt;
    return qEnvironmentVariable("YVN_LAUNCH_API_BASE_URL");
}

QUrl realtimeUriForApiBase(const QString& base) {
    const QUrl parsed(base.trimmed());
    QUrl uri;
    uri.setScheme(parsed.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                            : QStringLiteral("ws"));
    uri.setHost(parsed.host());
    if (parsed.port() > 0)
        uri.setPort(parsed.port());
    uri.setPath(QStringLiteral("/ws"));
    return uri;
}

QString effectiveApiBase(const QString& apiRootText) {
    QString text = apiRootText.trimmed();
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace yvn
