/*
 * Reads release text into an AppRelease and supplies default settings for the database path and
 * the government domain suffix, which a build can override by macro.
 */
#include "server_config.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#ifndef YVN_DEFAULT_GOV_DOMAIN_SUFFIX
#define YVN_DEFAULT_GOV_DOMAIN_SUFFIX ".gov.cn"
#endif

namespace yvn::dev {

bool parseReleaseText(const QString& text, AppRelease* release) {
    // At most nine digits may follow the plus, so toLongLong cannot overflow; a tenth makes the
    // match fail and leaves release untouched.
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Za-z.\\-]+)\\+([0-9]{1,9})$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    release->version = match.captured(1);
    release->buildNumber = match.captured(2).toLongLong();
    return true;
}

QString defaultDatabasePath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.yorvane_devserver");
    return QDir(dir).filePath(QStringLiteral("devserver.sqlite"));
}

QString defaultGovDomainSuffix() {
    return QStringLiteral(YVN_DEFAULT_GOV_DOMAIN_SUFFIX);
}

} // namespace yvn::dev
