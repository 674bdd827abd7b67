// Requests on their way while the session ends or the server changes: the user logs out (and
// logs in to another account), or switches the API address. Their late answers show nothing,
// change nothing and carry no token anywhere they do not belong.
#include "backend/api_config.h"
#include "backend/server_settings_dialog.h"
#include "network_fault_fixture.h"
#include "state/session_store.h"
#include "trade/trade_rules.h"

#include <QSettings>

using namespace yvn;
using namespace yvn::test;

namespace {

// Types another API address into the server dialog, as the user does, and saves it.
bool switchServer(NetworkFaultFixture& f, const QString& address) {
    if (!f.clickNamed("serverSettingsButton"))
        return false;
    ServerSettingsDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = openDialog<ServerSettingsDialog>()); }, 5000))
        return false;
    auto* field = dialog->findChild<QLineEdit*>("apiAddressField");
    field->selectAll();
    QTest::keyClicks(field, address);
    return click(dialog->findChild<QPushButton*>("saveButton")) &&
           QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000);
}

} // namespace

class InFlightFaultsTest : public QObject {
    Q_OBJECT
private slots:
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

        QVERIFY(switchServer(f, other.baseUrl()));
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

    // The stored session of the first server is being checked again (it could not be
    // reached before) when the user switches to a server with a stored session of its own:
    // that one is taken up, and the late answer of the first changes nothing.
    void addressChangedWhileAStoredSessionIsChecked() {
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-a");
        bool reachable = false;
        f.backend.on("GET", "/api/me", [&reachable](const RecordedRequest&) {
            return reachable ? Reply::json(customer()).after(2500) : Reply::dropped();
        });
        TestBackend other;
        QVERIFY(other.start());
        other.serveHealth(16);
        serveSession(other, "tok-b");
        f.platform.credentials->entries.insert(
            sessionEntryKey(sessionScope(other.baseUrl(), launchApiBaseFromEnvironment())),
            "tok-b");
        f.platform.credentials->entries.insert(launcherKey(), "tok-a");
        QVERIFY(f.startProgram());
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QVERIFY(f.clickNamed("guestButton"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        // The poll asks again; the answer takes its time.
        reachable = true;
        const int checks = f.backend.countOf("/api/me");
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf("/api/me"), checks + 1, 10000);

        QVERIFY(switchServer(f, other.baseUrl()));
        QTRY_COMPARE(f.state()->_token, std::optional<QString>("tok-b"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));

        QTest::qWait(3000); // the first server's answer comes and goes
        QCOMPARE(f.state()->_token, std::optional<QString>("tok-b"));
        QCOMPARE(f.current(), QStringLiteral("pageFrame"));
        QVERIFY(!f.state()->_restoringSession);
        QCOMPARE(other.countOf("/api/me"), 1);
        for (const RecordedRequest& request : other.requests())
            QVERIFY2(request.header("authorization") != "Bearer tok-a",
                     qPrintable(textOf(request)));
        QCOMPARE(f.notices, QStringList());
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

QTEST_MAIN(InFlightFaultsTest)
#include "inflight_faults_test.moc"
