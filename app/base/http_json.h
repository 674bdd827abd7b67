#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

namespace yvn {

// Encodes the body as UTF-8 JSON and sets the request's content length to its size;
// returns the bytes to send.
YVN_APP_EXPORT QByteArray addJsonRequestBody(QNetworkRequest& request, const QJsonObject& body);

// Decodes an answer: strict UTF-8, then JSON of any kind (object, array or scalar).
// An empty answer is an empty object. Throws FormatError.
YVN_APP_EXPORT QJsonValue decodeJsonAnswer(const QByteArray& bytes);

// The objects of an answer that must be a list; entries that are not objects are skipped.
// Throws FormatError for any other answer, so that a wrong answer never empties a list.
YVN_APP_EXPORT QList<QJsonObject> objectsOfList(const QJsonValue& answer);

// The text form of a JSON value: strings as they are, whole numbers in decimal, true and
// false, "null" when absent, anything else as compact JSON.
YVN_APP_EXPORT QString jsonTextForm(const QJsonValue& value);

using QueryPairs = QList<QPair<QString, QString>>;

// Form-component encoding: UTF-8 percent-encoded with upper-case hex, space as "+",
// letters, digits and -_.!~*'() kept; pairs joined by "&" in the caller's order.
YVN_APP_EXPORT QString encodeQuery(const QueryPairs& pairs);
YVN_APP_EXPORT QString encodeQueryComponent(const QString& text);

} // namespace yvn
