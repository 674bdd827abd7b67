/*
 * Sends JSON requests one at a time and waits for each answer while the event loop runs, so
 * callers can be written as a plain sequence. Both verbs end in call(), which sets the headers,
 * turns the answer into a JSON value and throws std::runtime_error on a timeout or a status
 * outside 200 to 299. Logging in chains these same calls: read the documents, post the login with
 * their digests, then use the new token to settle the privacy notice.
 */
#include "demo_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace yvn::shots {

QJsonValue DemoApi::get(const QString& path, const QString& token) {
    return call("GET", path, nullptr, token, {});
}

// The body goes on as a pointer so that call() can tell an empty object, sent as {}, from a GET
// that has no body at all.
QJsonValue DemoApi::post(const QString& path, const QJsonObject& body, const QString& token,
                         const QByteArray& idempotencyKey) {
    return call("POST", path, &body, token, idempotencyKey);
}

QJsonObject DemoApi::logIn(const QString& username, const QString& password) {
    QJsonObject digests;
    const QJsonValue documents = get(QStringLiteral("/api/legal/documents"));
    // The list may come bare or under "documents" in an object; both forms end up as the same
    // array.
    const QJsonArray list = documents.isArray()
                                ? documents.toArray()
                                : documents.toObject().value(QStringLiteral("documents")).toArray();
    // Maps each document's id to its sha256, which the login sends back as proof of what was
    // accepted.
    for (const QJsonValue document : list)
        digests.insert(document[QStringLiteral("id")].toString(),
                       document[QStringLiteral("sha256")].toString());
    const QJsonObject session = post(QStringLiteral("/api/login"),
                                     {{QStringLiteral("username"), username},
                                      {QStringLiteral("password"), password},
                                      {QStringLiteral("terms_accepted"), true},
                                      {QStringLiteral("privacy_read"), true},
                                      {QStringLiteral("document_digests"), digests},
                                      {QStringLiteral("device_name"), QStringLiteral("截图程序")},
                                      {QStringLiteral("remember_me"), true}})
                                    .toObject();
    // The first start of an account asks for the privacy notice; the story has read it.
    const QString token = session.value(QStringLiteral("token")).toString();
    const QJsonObject privacy = get(QStringLiteral("/api/me/privacy"), token).toObject();
    // A missing "accepted" reads as false and is posted; an account that has accepted before skips
    // the call.
    if (!privacy.value(QStringLiteral("accepted")).toBool())
        post(QStringLiteral("/api/me/privacy/accept"),
             {{QStringLiteral("policy_version"), privacy.value(QStringLiteral("version"))},
              {QStringLiteral("acknowledge"), true}},
             token);
    return session;
}

QJsonValue DemoApi::call(const QByteArray& method, const QString& path, const QJsonObject* body,
                         const QString& token, const QByteArray& idempotencyKey) {
    QNetworkRequest request(QUrl(m_base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", idempotencyKey);
    const QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : "";
    // The unique_ptr frees the reply on every way out, the throws below included.
    std::unique_ptr<QNetworkReply> reply(body
                                             ? m_network.sendCustomRequest(request, method, payload)
                                             : m_network.sendCustomRequest(request, method));
    // The development backend answers on this thread's event loop.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
        throw std::runtime_error(qPrintable(method + ' ' + path + " had no answer"));
    // Without an HTTP answer, as when the connection is refused, the attribute is empty and the
    // status is 0, so it throws below too.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    if (status < 200 || status >= 300)
        throw std::runtime_error(
            qPrintable(QStringLiteral("%1 %2: %3 %4")
                           .arg(QString::fromLatin1(method), path)
                           .arg(status)
                           .arg(answer.object().value(QStringLiteral("error")).toString())));
    // A body that is not JSON, or is empty, comes back as an empty object, so callers read missing
    // fields rather than fail here.
    return answer.isArray() ? QJsonValue(answer.array()) : QJsonValue(answer.object());
}

} // namespace yvn::shots
