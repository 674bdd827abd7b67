#include "profile/account_rules.h"

#include <QHash>

namespace yvn {

namespace {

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

QString privacyRequestStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("requested"), QStringLiteral("待受理")},
        {QStringLiteral("in_review"), QStringLiteral("处理中")},
        {QStringLiteral("awaiting_user"), QStringLiteral("待补充")},
        {QStringLiteral("answered"), QStringLiteral("已答复")},
        {QStringLiteral("declined"), QStringLiteral("不予处理")}};
    return labelOf(labels, status);
}

QString reportStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("open"), QStringLiteral("待受理")},
        {QStringLiteral("reviewing"), QStringLiteral("处理中")},
        {QStringLiteral("closed"), QStringLiteral("已答复")},
        {QStringLiteral("appealed"), QStringLiteral("申诉中")}};
    return labelOf(labels, status);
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
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

bool acceptableNewPassword(const QString& fresh, const QString& confirmation) {
    return fresh.size() >= 12 && fresh == confirmation;
}

} // namespace yvn
