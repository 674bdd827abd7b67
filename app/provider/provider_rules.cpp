/*
 * Stateless conversions for provider records: each result depends on the argument alone, and JSON
 * of an unexpected type becomes empty text or false rather than an error.
 */
#include "provider/provider_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace yvn {

QStringList splitServiceRegions(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[、,，\\n\\r\\x{2028}\\x{2029}]"));
    QStringList regions;
    // "甲、 乙\r\n丙" splits at three characters; the empty piece between \r and \n is dropped,
    // leaving 甲, 乙, 丙.
    for (const QString& piece : text.split(separators)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            regions.append(name);
    }
    return regions;
}

QString serviceRegionsText(const QJsonValue& regions) {
    QJsonValue value = regions;
    // Text that does not parse as a JSON array gives an empty array here, so the result is empty,
    // not the raw text.
    if (value.isString())
        value = QJsonDocument::fromJson(value.toString().toUtf8()).array();
    if (!value.isArray())
        return {};
    QStringList names;
    for (const QJsonValue& entry : value.toArray())
        names.append(entry.isString() ? entry.toString() : entry.toVariant().toString());
    return names.join(QStringLiteral("、"));
}

bool serviceListed(const QJsonObject& service) {
    return service.value(QStringLiteral("active")) == QJsonValue(true);
}

bool staffEnabled(const QJsonObject& staff) {
    // JSON true is not a double, so it does not count as enabled.
    const QJsonValue active = staff.value(QStringLiteral("active"));
    return active.isDouble() && active.toDouble() == 1;
}

QString dialogErrorText(const QString& message) {
    QString text = message;
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace yvn
