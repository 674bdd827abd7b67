// The realtime channel at /ws: the token of the opening request, the "ready"
// frame, and the socket's end with its session.

#include "demo_data.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace yvn::dev;
using namespace yvn::dev::test;

// Each test opens a real QWebSocket against the server and watches it through signal spies, while
// HTTP calls or the server's clock change the session behind it. The connection count is read on
// the server's side, so that a socket left behind there is noticed even when the client looks
// disconnected.
class TstRealtimeApi : public ServerTestCase {
    Q_OBJECT

private:
    // Starts the handshake and returns at once; the caller owns the socket. Spies may be attached
    // after the call, because the answer is delivered through the event loop, which does not run
    // until the test waits.
    std::unique_ptr<QWebSocket> open(const QByteArray& authorization) {
        auto socket = std::make_unique<QWebSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->port())));
        // An empty value means no header at all, which is a different case from a header with a
        // bad token.
        if (!authorization.isEmpty())
            request.setRawHeader("authorization", authorization);
        socket->open(request);
        return socket;
    }

    // Text that is not a JSON object gives an empty object, so a check of its "type" fails as a
    // normal mismatch.
    static QJsonObject frame(const QString& text) {
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

private slots:
    void validTokenGetsReady() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        auto socket = open("Bearer " + token.toUtf8());
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        QVERIFY(messages.wait(5000));
        QCOMPARE(
            frame(messages.first().first().toString()).value(QStringLiteral("type")).toString(),
            QStringLiteral("ready"));
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_server->server().realtimeConnectionCount(), 1);

        // Frames the server does not know, and frames that are not JSON, are ignored.
        socket->sendTextMessage(
            QStringLiteral("{\"type\":\"sync\",\"conversation_id\":1,\"after_id\":0}"));
        socket->sendTextMessage(QStringLiteral("not json"));
        socket->sendTextMessage(QStringLiteral("[1,2,3]"));
        // Nothing is expected to happen, so there is no signal to wait for. The pause gives the
        // server time to read the three frames and to close the socket if it objected to one.
        QTest::qWait(200);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }

    void missingOrBadTokenIsRefused_data() {
        QTest::addColumn<QByteArray>("authorization");
        // Set: the header carries a valid session of an account with a temporary password.
        QTest::addColumn<bool>("temporaryPassword");
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("unknown token") << QByteArray("Bearer not-a-session") << false;
        QTest::newRow("other scheme") << QByteArray("Basic dXNlcjpwYXNz") << false;
        // The header stays empty in this row because the token does not exist until the test has
        // logged in; the flag tells the test to fill it in.
        QTest::newRow("temporary password") << QByteArray() << true;
    }

    void missingOrBadTokenIsRefused() {
        QFETCH(QByteArray, authorization);
        QFETCH(bool, temporaryPassword);
        if (temporaryPassword) {
            m_server->execSql(
                QStringLiteral("UPDATE users SET must_change_password = 1 WHERE username = ?"),
                {DemoAccounts::kStaff});
            const QString token =
                m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
            // The login itself succeeds, so the refusal below is due to the password still to be
            // changed and not to an invalid session.
            QVERIFY(!token.isEmpty());
            authorization = "Bearer " + token.toUtf8();
        }
        auto socket = open(authorization);
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        // QWebSocket::error names both a getter and a signal, and qOverload picks the signal.
        QSignalSpy errors(socket.get(),
                          qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QTRY_VERIFY_WITH_TIMEOUT(
            errors.size() > 0 || socket->state() == QAbstractSocket::UnconnectedState, 5000);
        // The pause leaves room for a late "ready" frame or connected signal, which the zero
        // counts below would then catch.
        QTest::qWait(300);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(connected.size(), 0);
        QVERIFY(socket->state() != QAbstractSocket::ConnectedState);
        // The server kept no socket for the refused request (QHttpServer 6.4 creates one even
        // after the 401; the hub aborts it) and goes on serving.
        QCOMPARE(m_server->server().realtimeConnectionCount(), 0);
        QCOMPARE(m_server->api().get(QStringLiteral("/health")).status, 200);
    }

    void plainRequestToWsIsAnswered() {
        // The lambda keeps the manager alive until the reply has been read, as the reply belongs
        // to it. If no answer comes within 5 seconds, the status attribute is unset and reads as
        // 0, which fails the compare.
        const ApiResponse answer = [this] {
            // Outside /api: ApiClient prefixes /api, so ask QNetworkAccessManager directly.
            QNetworkAccessManager manager;
            manager.setProxy(QNetworkProxy::NoProxy);
            QNetworkReply* reply = manager.get(QNetworkRequest(
                QUrl(QStringLiteral("http://127.0.0.1:%1/ws").arg(m_server->port()))));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(5000);
            ApiResponse response;
            response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            response.json = QJsonDocument::fromJson(reply->readAll()).object();
            reply->deleteLater();
            return response;
        }();
        // No token was sent and the answer is still 400 and not 401: the missing upgrade is
        // reported first, with an error text in JSON.
        QCOMPARE(answer.status, 400);
        QVERIFY(!answer.error().isEmpty());
    }

    void logoutClosesTheSocket() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // A second login of the same customer gives a session of its own, so the test can tell
        // closing by session from closing by user.
        const QString otherDevice =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        auto socket = open("Bearer " + token.toUtf8());
        auto other = open("Bearer " + otherDevice.toUtf8());
        QSignalSpy ready(socket.get(), &QWebSocket::textMessageReceived);
        QSignalSpy otherReady(other.get(), &QWebSocket::textMessageReceived);
        QVERIFY(ready.wait(5000));
        // The other socket's frame may already have arrived during the wait above. A second wait()
        // would then hang on for another frame and time out, whereas polling the count works in
        // both orders.
        QTRY_COMPARE_WITH_TIMEOUT(otherReady.size(), 1, 5000);
        QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
        QCOMPARE(m_server->api().post(QStringLiteral("/logout"), {}, token).status, 200);
        // The close may already arrive while the logout request is being answered.
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        // The count drops from 2 to 1, so the server has released the closed socket and kept the
        // other.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->server().realtimeConnectionCount(), 1, 5000);
        // Only the session that logged out loses its channel.
        QTest::qWait(200);
        QCOMPARE(other->state(), QAbstractSocket::ConnectedState);
    }

    void expiredSessionIsDroppedOnNextFrame() {
        QJsonObject body =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // Without "remember me" the session is short enough to have run out after the 13 hours
        // added below.
        body.insert(QStringLiteral("remember_me"), false);
        const QString token = m_server->api()
                                  .post(QStringLiteral("/login"), body)
                                  .object()
                                  .value(QStringLiteral("token"))
                                  .toString();
        auto socket = open("Bearer " + token.toUtf8());
        QSignalSpy ready(socket.get(), &QWebSocket::textMessageReceived);
        QVERIFY(ready.wait(5000));
        QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
        // 13 * 3600 is 46800 seconds. Moving the clock does not close the socket by itself in this
        // test; the frame sent next makes the server look at the session again. The same frame is
        // ignored while the session is valid.
        m_server->server().advanceClock(13 * 3600);
        socket->sendTextMessage(
            QStringLiteral("{\"type\":\"sync\",\"conversation_id\":1,\"after_id\":0}"));
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
    }
};

QTEST_GUILESS_MAIN(TstRealtimeApi)
#include "tst_realtime_api.moc"
