#pragma once

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

namespace yvn {

// The text form of a JSON value as the account screens show and key it: strings as they
// are, whole numbers in decimal, anything else as compact JSON ("null" when absent).
inline QString jsonTextForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return d == static_cast<double>(static_cast<qint64>(d))
                   ? QString::number(static_cast<qint64>(d))
                   : QString::number(d);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    default:
        return QString::fromUtf8(
            QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    }
}

} // namespace yvn
