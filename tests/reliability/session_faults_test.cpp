// Faults in the middle of a session: the token expires under a poll and a user action at once,
// the backend answers with something that is not JSON or not UTF-8. What the user sees, and
// that nothing is half applied or sent with a dead token.
#include "network_fault_fixture.h"

Q_DECLARE_METATYPE(yvn::test::Reply)

using namespace yvn;
using namespace yvn::test;

namespace {

const QString kExpired = QStringLiteral("登录已过期，请重新登录。");

} // namespace

class SessionFaultsTest : public QObject {
    Q_OBJECT
private slots:
    // The token runs out; the poll and the user's send both get 401, in either order.
    void expiryUnderAPollAndAnActionAtOnce_data() {
        QTest::addColumn<int>("pollDelay");
        QTest::addColumn<int>("sendDelay");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the poll's answer first") << 100 << 600 << QStringList();
        // The send's refusal is the user's own failure and says so in the server's words;
        // only the poll ends the session.
        QTest::newRow("the send's answer first") << 600 << 100 << QStringList{"登录已失效"};
    }
    void expiryUnderAPollAndAnActionAtOnce() {
        QFETCH(int, pollDelay);
        QFETCH(int, sendDelay);
        QFETCH(QStringList, shown);
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        f.backend.requireWebSocketToken("tok-1");
        QVERIFY(startRestored(f, "tok-1"));
        QTRY_COMPARE(f.backend.openWebSockets(), 1);
        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));
        // Opening the chat ends with its quotes.
        QTRY_VERIFY(f.backend.countOf("/api/quotes") > 0 && !f.state()->_quotesLoading);
        QTRY_VERIFY(!f.state()->_polling);

        // From now on the server no longer knows the token.
        const Reply expired = Reply::error(401, QStringLiteral("登录已失效"));
        f.backend.on("GET", "/api/conversations/7/messages", expired.after(pollDelay));
        f.backend.on("POST", "/api/conversations/7/messages", expired.after(sendDelay));
        f.backend.on("GET", "/api/conversations", expired);
        f.backend.requireWebSocketToken("tok-other");
        f.backend.clearRequests();
        const int handshakes = int(f.backend.webSocketHandshakes().size());
        const int generation = f.state()->_sessionGeneration;
        f.notices.clear();

        QVERIFY(f.send(QStringLiteral("在吗")));
        QTRY_COMPARE(f.count("POST", "/api/conversations/7/messages"), 1);
        // The timer's tick, now rather than up to five seconds later.
        f.state()->_startQuietly(f.state()->_poll());

        QTRY_COMPARE(f.current(), QStringLiteral("loginPage"));
        QTRY_COMPARE(f.loginNotice(), kExpired);
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        // Both refusals have arrived; give anything still to come the time to show.
        QTest::qWait(pollDelay + sendDelay + 300);
        QCOMPARE(f.state()->_sessionGeneration, generation + 1);
        QCOMPARE(f.backend.countOf("/api/logout"), 1);
        QCOMPARE(f.notices, shown);
        QCOMPARE(f.loginNotice(), kExpired);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
        // The old token went out three times: the send, the poll and the logout; nothing
        // after that, not even a realtime reconnect.
        QStringList withToken;
        bool loggedOut = false;
        for (const RecordedRequest& request : f.backend.requests()) {
            if (request.header("authorization") != "Bearer tok-1")
                continue;
            QVERIFY2(!loggedOut, qPrintable(textOf(request)));
            loggedOut = request.path == QLatin1String("/api/logout");
            withToken << textOf(request);
        }
        withToken.sort();
        QCOMPARE(withToken.join(", "), QStringLiteral("GET /api/conversations/7/messages?after=2, "
                                                      "POST /api/conversations/7/messages, "
                                                      "POST /api/logout"));
        QCOMPARE(f.backend.webSocketHandshakes().size(), handshakes);
        QTRY_COMPARE(f.backend.openWebSockets(), 0);
    }

    // Answers that are not JSON, or not UTF-8: at start-up, for a list and for a user action.
    void undecodableAnswers_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("shown");
        const QString notJson = QStringLiteral("服务端返回的内容不是有效的 JSON（");
        const QString notUtf8 = QStringLiteral("服务端返回的内容不是有效的 UTF-8 编码");
        const Reply cut = Reply::raw("[{\"id\":3,\"conversation_id\":7,\"body\":\"你");
        const Reply badUtf8 = Reply::raw("{\"id\":3,\"conversation_id\":7,\"body\":\"\xC3\x28\"}");
        const Reply gateway = Reply::raw("<html><body>502 Bad Gateway</body></html>", 502);
        const QString unreachable = QStringLiteral("登录服务暂不可用，请稍后再试。");
        const QString listFailed = QStringLiteral("机构加载失败，请检查网络后重试。");
        QTest::newRow("health, cut short") << "health" << cut << unreachable;
        QTest::newRow("health, invalid UTF-8") << "health" << badUtf8 << unreachable;
        QTest::newRow("list, cut short") << "list" << cut << listFailed;
        QTest::newRow("list, invalid UTF-8") << "list" << badUtf8 << listFailed;
        QTest::newRow("send, cut short") << "send" << cut << notJson;
        QTest::newRow("send, invalid UTF-8") << "send" << badUtf8 << notUtf8;
        QTest::newRow("send, a gateway's page") << "send" << gateway << notJson;
    }
    void undecodableAnswers() {
        QFETCH(QString, where);
        QFETCH(Reply, answer);
        QFETCH(QString, shown);
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        f.backend.on("GET", "/api/services", Reply::json(servicesPage(3)));

        if (where == QLatin1String("health")) {
            f.backend.on("GET", "/api/health", answer);
            f.platform.credentials->entries.insert(launcherKey(), "tok-1");
            QVERIFY(f.startProgram());
            QCOMPARE(f.current(), QStringLiteral("loginPage"));
            QCOMPARE(f.state()->_connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));
            QVERIFY(f.logInOnPage("alice", "secret-1"));
            QTRY_COMPARE(f.loginNotice(), shown);
            QTRY_VERIFY(f.visible<QPushButton>("loginButton")->isEnabled());
            // Nothing but the health check went out; the stored session waits for a
            // server that answers.
            for (const RecordedRequest& request : f.backend.requests())
                QCOMPARE(request.path, QStringLiteral("/api/health"));
            QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
            return;
        }

        QVERIFY(startRestored(f, "tok-1"));
        if (where == QLatin1String("list")) {
            QVERIFY(f.clickNamed("navServices"));
            QTRY_COMPARE(f.state()->_services.size(), 3);
            f.backend.on("GET", "/api/services", answer);
            QVERIFY(f.clickNamed("navHome"));
            QVERIFY(f.clickNamed("navServices"));
            QTRY_COMPARE(f.listFailure(), shown);
            QVERIFY(f.visible("listFailureStale"));
            QTRY_VERIFY(!f.visible("servicesProgress"));
            // The list shown before stays whole.
            QCOMPARE(f.state()->_services.size(), 3);
            QCOMPARE(f.state()->_services.value(0).value("title").toString(),
                     QStringLiteral("服务1"));
            return;
        }

        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));
        f.backend.on("POST", "/api/conversations/7/messages", answer);
        QVERIFY(f.send(QStringLiteral("发票怎么开")));
        QTRY_VERIFY(f.noticed(shown));
        QCOMPARE(f.count("POST", "/api/conversations/7/messages"), 1);
        // The server may have stored it: the text waits as a bubble, to be sent again with the
        // same id, never typed anew.
        QCOMPARE(f.composer()->toPlainText(), QString());
        QTRY_COMPARE(f.pendingFooters(), QStringList{QStringLiteral("发送失败，点击重试")});
        QCOMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));
        QCOMPARE(f.current(), QStringLiteral("pageFrame"));
        QVERIFY(f.visible("chatPage"));
    }
};

QTEST_MAIN(SessionFaultsTest)
#include "session_faults_test.moc"
