/*
 * Checks account names, email addresses and password lengths with plain yes-or-no functions, and
 * lets requireAcceptablePassword turn a broken password rule into a refusal.
 */
#include "account_rules.h"

#include "json_answers.h"

#include <QRegularExpression>

namespace yvn::dev {

bool isValidAccountName(const QString& username) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{3,64}$"));
    return pattern.match(username).hasMatch();
}

bool isValidEmail(const QString& email) {
    static const QRegularExpression pattern(
        QStringLiteral("^[^@\\s]{1,64}@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

bool isValidPasswordLength(const QString& password) {
    return password.size() >= 12 && password.size() <= 256;
}

void requireAcceptablePassword(const QString& password, const QString& username) {
    if (!isValidPasswordLength(password))
        refuse::badRequest(QStringLiteral("密码须为12至256个字符。"));
    if (password.compare(username, Qt::CaseInsensitive) == 0)
        refuse::badRequest(QStringLiteral("密码不能与账号名相同。"));
    // The length check has passed by now, so this catches 12 or more characters of nothing but
    // whitespace.
    if (password.trimmed().isEmpty())
        refuse::badRequest(QStringLiteral("密码不能全部为空格。"));
}

} // namespace yvn::dev
