#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>

namespace yvn::shots {

// Blocking JSON calls to the development backend for the picture tour, which seeds its story
// the way any client would: through the API. A refused call throws with the server's text.
class DemoApi {
public:
    explicit DemoApi(QString base) : m_base(std::move(base)) {}

    QJsonValue get(const QString& path, const QString& token = {});
    QJsonValue post(const QString& path, const QJsonObject& body, const QString& token = {},
                    const QByteArray& idempotencyKey = {});
    // Logs in with the current documents accepted and gives the session answer
    // ({token, user, ...}).
    QJsonObject logIn(const QString& username, const QString& password);

private:
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject* body,
                    const QString& token, const QByteArray& idempotencyKey);

    QString m_base;
    QNetworkAccessManager m_network;
};

} // namespace yvn::shots
