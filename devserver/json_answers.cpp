/*
 * Gives answers and refusals their JSON bytes and reads fields out of request bodies. `errorBody`
 * wraps its text in an object and passes through `encodeBody`, while the `refuse` helpers and
 * `textField` report trouble by throwing `ApiError`, so control does not come back to the handler
 * after a refusal.
 */
#include "json_answers.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace yvn::dev {

// `m_utf8` is built from `m_message`, as the parameter has already been moved from; `m_message`
// must therefore stay declared first. `what()` hands out a pointer into `m_utf8`.
ApiError::ApiError(int status, QString message)
    : m_status(status), m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

std::optional<qint64> jsonWholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // 3.0 gives 3 and 3.5 gives none. NaN differs from its own floor and infinity exceeds the
    // bound, so neither reaches the cast.
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer holds every whole number exactly.
    if (number != std::floor(number) || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QByteArray encodeBody(const QJsonValue& body) {
    if (body.isArray())
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    if (body.isObject())
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    // A null body, as in a default `Reply`, or a bare string or number becomes an empty object.
    return QByteArrayLiteral("{}");
}

QByteArray errorBody(const QString& message) {
    return encodeBody(QJsonObject{{QStringLiteral("error"), message}});
}

Reply okReply() {
    return Reply(QJsonObject{{QStringLiteral("ok"), true}});
}

QString isoTime(qint64 epochSeconds) {
    // A fixed offset of 28800 seconds: epoch 0 reads "1970-01-01T08:00:00+08:00".
    static const QTimeZone china(8 * 3600);
    return QDateTime::fromSecsSinceEpoch(epochSeconds, china).toString(Qt::ISODate);
}

namespace refuse {
void badRequest(const QString& message) {
    throw ApiError(400, message);
}
void notLoggedIn() {
    throw ApiError(401, QStringLiteral("请先登录。"));
}
void sessionExpired() {
    throw ApiError(401, QStringLiteral("登录已过期或已退出，请重新登录。"));
}
void forbidden(const QString& message) {
    throw ApiError(403, message.isEmpty() ? QStringLiteral("当前账号无权执行此操作。") : message);
}
QString passwordChangePendingMessage() {
    return QStringLiteral("请先修改临时密码后再继续。");
}
void passwordChangePending() {
    forbidden(passwordChangePendingMessage());
}
void notFound(const QString& message) {
    throw ApiError(404, message);
}
void conflict(const QString& message) {
    throw ApiError(409, message);
}
void tooManyRequests(const QString& message) {
    throw ApiError(429, message);
}
void payloadTooLarge() {
    throw ApiError(413, QStringLiteral("请求内容过大。"));
}
} // namespace refuse

QString textField(const QJsonObject& body, const QString& key, const QString& label) {
    const QJsonValue value = body.value(key);
    // An explicit null counts as missing; both give an empty string.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        refuse::badRequest(label + QStringLiteral("格式不正确。"));
    return value.toString();
}

bool boolField(const QJsonObject& body, const QString& key, bool fallback) {
    const QJsonValue value = body.value(key);
    // The string "true" or the number 1 gives the fallback.
    if (value.isBool())
        return value.toBool();
    return fallback;
}

} // namespace yvn::dev
