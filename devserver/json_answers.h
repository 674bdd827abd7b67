#pragma once

// The one place where answers and refusals take their JSON form: every endpoint returns a
// Reply or throws an ApiError, and the router turns both into bytes the same way.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace yvn::dev {

// A refusal; the client shows `message` to the user as it stands, so it is Chinese.
class ApiError : public std::exception {
public:
    ApiError(int status, QString message);
    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_status;
    QString m_message;
    QByteArray m_utf8;
};

struct Reply {
    int status = 200;
    QJsonValue body; // an object or an array
    // A file answered as it is instead of JSON (the installer download).
    std::optional<QByteArray> raw;
    QByteArray contentType;

    Reply() = default;
    Reply(QJsonObject object, int code = 200) : status(code), body(std::move(object)) {}
    Reply(QJsonArray array, int code = 200) : status(code), body(std::move(array)) {}
};

QByteArray encodeBody(const QJsonValue& body);
// A JSON number that is a whole number within range, as ids and revisions arrive from the
// client; none for anything else. The range is checked before the conversion, which has no
// defined result for a double past the range of qint64.
std::optional<qint64> jsonWholeNumber(const QJsonValue& value);
QByteArray errorBody(const QString& message);
Reply okReply();

// Times leave the server as ISO 8601 in China Standard Time ("2025-05-01T09:30:00+08:00"):
// the client shows them as sent, and the policy cards cut the date at the "T".
QString isoTime(qint64 epochSeconds);

// Common refusals, so that the same situation reads the same everywhere.
namespace refuse {
[[noreturn]] void badRequest(const QString& message);
[[noreturn]] void notLoggedIn();    // 401, no token
[[noreturn]] void sessionExpired(); // 401, token unknown or expired
[[noreturn]] void forbidden(const QString& message = {});
// 403 for an account that must replace its temporary password first.
[[noreturn]] void passwordChangePending();
QString passwordChangePendingMessage();
[[noreturn]] void notFound(const QString& message);
[[noreturn]] void conflict(const QString& message);
[[noreturn]] void tooManyRequests(const QString& message);
[[noreturn]] void payloadTooLarge();
} // namespace refuse

// Request-body readers: a missing key gives the fallback, a key of the wrong type is refused
// with `label` in the message.
QString textField(const QJsonObject& body, const QString& key, const QString& label);
bool boolField(const QJsonObject& body, const QString& key, bool fallback = false);

} // namespace yvn::dev
