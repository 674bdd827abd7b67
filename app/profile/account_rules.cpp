/*
 * Turns server records and request types into the texts and yes/no answers the account dialogs
 * need. The functions keep no state beyond constant tables built on first use, so their order of
 * calls does not matter. Raw JSON fields go through recordText first, and the request list then
 * looks its type label up from that text.
 */
#include "profile/account_rules.h"

#include <QHash>

namespace yvn {

namespace {

// The key is its own fallback, so a type the table lacks, say "export", comes back as "export" and
// not as a blank.
QString labelOf(const QHash<QString, QString>& labels, const QString& key) {
    return labels.value(key, key);
}

} // namespace

const QStringList& privacyRequestTypes() {
    static const QStringList types = {QStringLiteral("access"), QStringLiteral("correction"),
                                      QStringLiteral("erasure"), QStringLiteral("closure")};
    return types;
}

QString privacyRequestTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("access"), QStringLiteral("查阅 / 复制")},
        {QStringLiteral("correction"), QStringLiteral("更正")},
        {QStringLiteral("erasure"), QStringLiteral("删除")},
        {QStringLiteral("closure"), QStringLiteral("注销")}};
    return labelOf(labels, type);
}

QString privacyRequestButtonLabel(const QString& type) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("access"), QStringLiteral("查阅 / 复制")},
        {QStringLiteral("correction"), QStringLiteral("更正资料")},
        {QStringLiteral("erasure"), QStringLiteral("删除申请")},
        {QStringLiteral("closure"), QStringLiteral("注销申请")}};
    return labelOf(labels, type);
}

QStringList operatorNoticeLines(const QString& email, const QString& phone) {
    QStringList lines{QStringLiteral("运营主体：Pellarin")};
    // A value made of blanks alone counts as unset, since the trimmed text is tested.
    if (!email.trimmed().isEmpty())
        lines << QStringLiteral("联系邮箱：") + email.trimmed();
    if (!phone.trimmed().isEmpty())
        lines << QStringLiteral("电话：") + phone.trimmed();
    lines << QStringLiteral("申请由人工受理，不代表已完成删除或注销。");
    return lines;
}

bool reportCanBeAppealed(const QJsonObject& report) {
    const QJsonValue appealedAt = report.value(QStringLiteral("appealed_at"));
    return report.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("closed")) &&
           (appealedAt.isUndefined() || appealedAt.isNull());
}

QString recordText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would become 1.23457e+06, useless as an id. 1.5 differs from
        // its truncation 1 and takes the path below.
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, undefined, arrays and objects all end here, so a caller that must tell null from an
    // empty text has to look at the QJsonValue itself.
    return {};
}

bool acceptableNewPassword(const QString& fresh, const QString& confirmation) {
    return fresh.size() >= 12 && fresh == confirmation;
}

} // namespace yvn
