/*
 * Checks account names and passwords and picks identity kinds from the arguments alone, without
 * widgets or state.
 */
#include "account/account_access_rules.h"

#include <QRegularExpression>

namespace yvn {

bool isValidAccountName(const QString& account) {
    // Compiled once, on the first call, and reused afterwards.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{3,64}$"));
    return pattern.match(account.trimmed()).hasMatch();
}

QString accessPasswordProblem(const QString& password, const QString& confirmation) {
    if (password != confirmation)
        return QStringLiteral("两次密码不一致，请检查");
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two towards the
    // 12.
    if (password.size() < 12 || password.size() > 256)
        return QStringLiteral("密码须为12至256个字符");
    return {};
}

QString initialIdentityKind(const QStringList& offered) {
    if (offered.isEmpty() || offered.contains(QStringLiteral("email")))
        return QStringLiteral("email");
    return offered.first();
}

QString identityKindLabel(const QString& kind) {
    return kind == QLatin1String("email") ? QStringLiteral("邮箱") : QStringLiteral("手机");
}

} // namespace yvn
