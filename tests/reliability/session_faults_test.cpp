// Faults in the middle of a session: the token expires under a poll and a user action at once,
// the backend answers with something that is not JSON, the user logs out or changes the API
// address while requests are on their way. What the user sees, and that nothing of one session
// or server ends up in another.
#include "account/session_store.h"
#include "backend/api_config.h"
#include "backend/server_settings_dialog.h"
#include "network_fault_fixture.h"
#include "trade/trade_rules.h"

#include <QSettings>

Q_DECLARE_METATYPE(yvn::test::Reply)

using namespace yvn;
using namespace yvn::test;

namespace {

const QString kExpired = QStringLiteral("登录已过期，请重新登录。");

// Starts the program with the stored session of `token` and waits for the page frame.
bool startRestored(NetworkFaultFixture& f, const QString& token) {
    f.platform.credentials->entries.insert(launcherKey(), token);
    return f.startProgram() &&
           QTest::qWaitFor([&] { return f.current() == QLatin1String("pageFrame"); }, 10000) &&
           QTest::qWaitFor([&] { return f.backend.countOf("/api/conversations") > 0; }, 10000);
}

// From the personal page: the settings module, then "退出登录".
bool logOutOnPage(NetworkFaultFixture& f) {
    if (!f.clickNamed("navAccount"))
        return false;
    QAbstractButton* settings = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (settings = f.visible<QAbstractButton>("moduleMenuEntry_1")); }, 5000) ||
        !click(settings))
        return false;
    QAbstractButton* logout = nullptr;
    return QTest::qWaitFor([&] { return (logout = f.visible<QAbstractButton>("logoutButton")); },
                           5000) &&
           click(logout);
}

QString textOf(const RecordedRequest& request) {
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target;
}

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
        QTRY_COMPARE(f.backend.countOf("/api/conversations/7/messages"), 1);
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
        QTRY_VERIFY(f.bar().startsWith(shown));
        QCOMPARE(f.count("POST", "/api/conversations/7/messages"), 1);
        QCOMPARE(f.composer()->toPlainText(), QStringLiteral("发票怎么开"));
        QCOMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));
        QCOMPARE(f.current(), QStringLiteral("pageFrame"));
        QVERIFY(f.visible("chatPage"));
    }

    // The user logs out, and in one row at once logs in to another account, while list loads,
    // a send and an order are on their way; their answers come afterwards.
    void logoutWhileRequestsAreInFlight_data() {
        QTest::addColumn<bool>("nextLogin");
        QTest::newRow("logged out") << false;
        QTest::newRow("another account logged in meanwhile") << true;
    }
    void logoutWhileRequestsAreInFlight() {
        QFETCH(bool, nextLogin);
        constexpr int kLate = 3000;
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        const QJsonObject bob{{"id", 8}, {"username", "bob"}, {"role", "customer"}};
        f.backend.on("POST", "/api/login",
                     Reply::json(QJsonObject{{"token", "tok-2"}, {"user", bob}}));
        const auto byToken = [](Reply alice, Reply other) {
            return [alice, other](const RecordedRequest& request) {
                return request.header("authorization") == "Bearer tok-1" ? alice : other;
            };
        };
        const QJsonObject quote = quoteEntry();
        f.backend.on("GET", "/api/quotes",
                     Reply::json(QJsonObject{{"items", QJsonArray{quote}}, {"total", 1}}));
        QVERIFY(startRestored(f, "tok-1"));
        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));
        QTRY_VERIFY(!f.state()->_polling);

        // Everything of the first session answers late from now on.
        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::json(chatMessage(3, 7, 7, "迟到的消息"), 201).after(kLate));
        f.backend.on(
            "POST", "/api/orders",
            Reply::json(QJsonObject{{"id", 31}, {"order_no", "YV000031"}}, 201).after(kLate));
        f.backend.clearRequests();

        QVERIFY(f.send(QStringLiteral("这条发出去了吗")));
        QVERIFY(f.clickNamed("quotesButton"));
        QTRY_VERIFY(f.visible("quotePlaceOrderButton"));
        QVERIFY(f.clickNamed("quotePlaceOrderButton"));
        QTRY_VERIFY(f.count("POST", "/api/orders") == 1 &&
                    f.count("POST", "/api/conversations/7/messages") == 1);
        // The lists of the first session answer late too from now on.
        f.backend.on(
            "GET", "/api/orders",
            byToken(Reply::json(QJsonObject{{"items", QJsonArray{orderEntry(1)}}, {"total", 1}})
                        .after(kLate),
                    Reply::json(QJsonObject{{"items", QJsonArray{orderEntry(2)}}, {"total", 1}})));
        f.backend.on(
            "GET", "/api/quotes",
            byToken(
                Reply::json(QJsonObject{{"items", QJsonArray{quote}}, {"total", 1}}).after(kLate),
                Reply::json(QJsonObject{{"items", QJsonArray{}}, {"total", 0}})));
        f.backend.on("GET", "/api/content",
                     byToken(Reply::json(policiesPage(2)).after(kLate), Reply::json(QJsonArray{})));
        f.backend.on("GET", "/api/conversations",
                     byToken(Reply::json(QJsonArray{conversationRecord(7)}).after(kLate),
                             Reply::json(QJsonArray{conversationRecord(9, "另一家机构")})));
        // The user leaves the quotes and the chat while both wait.
        QTest::keyClick(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                          : QApplication::activeWindow(),
                        Qt::Key_Escape);
        QTRY_VERIFY(!f.visible("quotePlaceOrderButton"));
        QVERIFY(f.clickNamed("chatBackButton"));
        // The home page loads its policies, the personal page its orders and quotes on the
        // way to "退出登录".
        QVERIFY(f.clickNamed("navHome"));
        QVERIFY(logOutOnPage(f));
        QTRY_COMPARE(f.current(), QStringLiteral("loginPage"));
        const qsizetype noticesAtLogout = f.notices.size();
        const QString pending = pendingOrderPreferenceKey(f.state()->_sessionScope(), 7, 42);
        // The personal page's loads went out before the logout and are still to be answered.
        QTRY_VERIFY(f.count("GET", "/api/orders") >= 1 && f.count("GET", "/api/content") >= 1);

        if (nextLogin) {
            QVERIFY(f.logInOnPage("bob", "secret-2"));
            QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        }
        // Every late answer of the first session arrives now.
        QTest::qWait(kLate + 500);

        HomePageState& s = *f.state();
        QCOMPARE(f.current(),
                 nextLogin ? QStringLiteral("pageFrame") : QStringLiteral("loginPage"));
        QCOMPARE(f.notices.mid(noticesAtLogout), QStringList());
        QVERIFY(!s._activeConversation);
        QVERIFY(s._messages.isEmpty());
        QVERIFY(!s._ordersLoading);
        QVERIFY(!s._quotesLoading);
        QVERIFY(!s._contentLoading);
        QVERIFY(s._quotes.isEmpty());
        QVERIFY(s._content.isEmpty());
        if (nextLogin) {
            QCOMPARE(s._token, std::optional<QString>("tok-2"));
            QCOMPARE(s._orders.size(), 1);
            QCOMPARE(s._orders.value(0).value("id").toInt(), 2);
            QCOMPARE(s._conversations.size(), 1);
            QCOMPARE(s._conversations.value(0).value("id").toInt(), 9);
        } else {
            QVERIFY(!s._token);
            QVERIFY(s._orders.isEmpty() && s._conversations.isEmpty());
        }
        // The order may well exist on the server: its key stays, so that a new try by the
        // same account places no second order.
        QCOMPARE(f.count("POST", "/api/orders"), 1);
        QString sentKey;
        for (const RecordedRequest& request : f.backend.requestsTo("/api/orders"))
            if (request.method == "POST")
                sentKey = QString::fromUtf8(request.header("idempotency-key"));
        QVERIFY(!sentKey.isEmpty());
        QCOMPARE(
            QSettings(f.platform.settingsPath(), QSettings::IniFormat).value(pending).toString(),
            sentKey);
    }

    // The API address changes while requests to the old one are on their way.
    void addressChangedWhileRequestsAreInFlight() {
        constexpr int kLate = 3000;
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-a");
        TestBackend other;
        QVERIFY(other.start());
        other.serveHealth(16);
        serveSession(other, "tok-b");
        other.on("GET", "/api/orders",
                 Reply::json(QJsonObject{{"items", QJsonArray{orderEntry(2)}}, {"total", 1}}));
        // A session kept for the other server by an earlier run.
        f.platform.credentials->entries.insert(
            sessionEntryKey(sessionScope(other.baseUrl(), launchApiBaseFromEnvironment())),
            "tok-b");
        QVERIFY(startRestored(f, "tok-a"));
        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));

        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::json(chatMessage(3, 7, 7, "旧服务器的消息"), 201).after(kLate));
        f.backend.on("GET", "/api/orders",
                     Reply::json(QJsonObject{{"items", QJsonArray{orderEntry(1)}}, {"total", 1}})
                         .after(kLate));
        f.backend.on("GET", "/api/conversations/7/messages",
                     Reply::json(chatMessages({1, 2, 4})).after(kLate));
        QVERIFY(f.send(QStringLiteral("换服务器前的消息")));
        QTRY_COMPARE(f.count("POST", "/api/conversations/7/messages"), 1);
        QVERIFY(f.clickNamed("chatBackButton"));
        QVERIFY(f.clickNamed("navAccount"));
        QTRY_VERIFY(f.count("GET", "/api/orders") >= 2);

        QVERIFY(f.clickNamed("serverSettingsButton"));
        ServerSettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ServerSettingsDialog>()));
        auto* field = dialog->findChild<QLineEdit*>("apiAddressField");
        field->selectAll();
        QTest::keyClicks(field, other.baseUrl());
        QVERIFY(click(dialog->findChild<QPushButton*>("saveButton")));
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(f.state()->_token, std::optional<QString>("tok-b"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        const qsizetype noticesAtSwitch = f.notices.size();

        QTest::qWait(kLate + 500);
        HomePageState& s = *f.state();
        QCOMPARE(s._token, std::optional<QString>("tok-b"));
        QCOMPARE(s._orders.size(), 1);
        QCOMPARE(s._orders.value(0).value("id").toInt(), 2);
        QVERIFY(s._messages.isEmpty());
        QCOMPARE(f.notices.mid(noticesAtSwitch), QStringList());
        // The old server heard the end of its session once; the new one never saw its token.
        QCOMPARE(f.backend.countOf("/api/logout"), 1);
        QCOMPARE(f.backend.requestsTo("/api/logout").value(0).header("authorization"),
                 QByteArray("Bearer tok-a"));
        for (const RecordedRequest& request : other.requests())
            QVERIFY2(request.header("authorization") != "Bearer tok-a",
                     qPrintable(textOf(request)));
        for (const RecordedRequest& handshake : other.webSocketHandshakes())
            QVERIFY(handshake.header("authorization") != "Bearer tok-a");
        QVERIFY(other.countOf("/api/me") >= 1);
    }

private:
    static QJsonObject quoteEntry() {
        return QJsonObject{{"id", 42},
                           {"service_id", 5},
                           {"service_title", QStringLiteral("代理记账")},
                           {"service_content", QStringLiteral("每月做账")},
                           {"service_scope", QStringLiteral("12个月")},
                           {"amount", "3600.00"},
                           {"revision", 1},
                           {"conversation_id", 7},
                           {"both_confirmed", true},
                           {"expires_at", "2030-01-01T00:00:00+08:00"},
                           {"provider_name", QStringLiteral("云帆")},
                           {"customer_name", QStringLiteral("演示客户")},
                           {"events", QJsonArray()}};
    }
};

QTEST_MAIN(SessionFaultsTest)
#include "session_faults_test.moc"
