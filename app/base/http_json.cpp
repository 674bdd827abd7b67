/*
 * Converts between JSON, query text and the bytes of a request or answer. On the way out, a body
 * becomes compact JSON and key/value pairs become one query string, where both halves of a pair
 * pass through the same component encoder. On the way in, the bytes must pass a UTF-8 check and
 * then a JSON parse, and the resulting value can be narrowed to a list of objects. Bad input
 * leaves as a FormatError, and no state is kept between calls.
 */
#include "base/http_json.h"

#include "base/request_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <cstring>

namespace yvn {

QByteArray addJsonRequestBody(QNetworkRequest& request, const QJsonObject& body) {
    QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The length is that of the encoded bytes, not of the text: "中" counts as three.
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    return bytes;
}

QJsonValue decodeJsonAnswer(const QByteArray& bytes) {
    // Stateless makes a character cut off at the end of the bytes an error; otherwise it would be
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("服务端返回的内容不是有效的 UTF-8 编码"));
    // Must come before the wrapping: brackets around nothing parse as an empty array, which the
    // size check below refuses.
    if (text.isEmpty())
        return QJsonObject();
    // Wrapping lets the reader accept a scalar answer as well as an object or array.
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + bytes + QByteArray("\n]"), &error);
    // The size check catches what the brackets would let through: "1,2" parses as a list of two
    // entries, and blanks alone as a list of none.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw FormatError(QStringLiteral("服务端返回的内容不是有效的 JSON（%1）")
                              .arg(error.error != QJsonParseError::NoError
                                       ? error.errorString()
                                       : QStringLiteral("多余内容")));
    return doc.array().first();
}

QList<QJsonObject> objectsOfList(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(QStringLiteral("服务端返回的数据格式不正确。"));
    QList<QJsonObject> objects;
    const QJsonArray array = answer.toArray();
    objects.reserve(array.size());
    for (const QJsonValue& entry : array) {
        if (entry.isObject())
            objects.append(entry.toObject());
    }
    return objects;
}

QString jsonTextForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Converting a number outside the range of qint64 is undefined, so only the ones
        // inside are tried as whole numbers; 2^63 itself is already outside.
        const bool inRange = d >= -9223372036854775808.0 && d < 9223372036854775808.0;
        // A whole number survives the round trip through qint64: 3.0 gives "3". 2.5 comes back as
        // 2, so it takes the other branch, which keeps six significant digits: 1234567.5 reads
        // "1.23457e+06".
        return inRange && d == static_cast<double>(static_cast<qint64>(d))
                   ? QString::number(static_cast<qint64>(d))
                   : QString::number(d);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QString encodeQueryComponent(const QString& text) {
    static const char* const hex = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // Three characters per byte is the upper bound: "中" is three bytes and becomes the nine
    // characters "%E4%B8%AD".
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would index outside the hex
        // table.
        const auto c = static_cast<unsigned char>(ch);
        // strchr also finds the terminating zero, so a zero byte counts as plain here; the extra
        // test below sends it to "%00".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("-_.!~*'()", c) != nullptr;
        if (c == ' ')
            out += QLatin1Char('+');
        else if (plain && c != 0)
            out += QLatin1Char(static_cast<char>(c));
        else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

QString encodeQuery(const QueryPairs& pairs) {
    QStringList parts;
    parts.reserve(pairs.size());
    for (const auto& [key, value] : pairs)
        parts << encodeQueryComponent(key) + QLatin1Char('=') + encodeQueryComponent(value);
    return parts.join(QLatin1Char('&'));
}

} // namespace yvn
