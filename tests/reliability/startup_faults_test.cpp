// The program starts while the backend is down, behind a connection that never completes, or
// running a schema too old for it: what the user sees, and that nothing typed or stored is
// lost on the way.
#include "network_fault_fixture.h"

using namespace yvn;
using namespace yvn::test;

class StartupFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void serverDownAtStartThenUp_data() {
        QTest::addColumn<bool>("storedSession");
        QTest::newRow("a stored session") << true;
        QTest::newRow("no stored session") << false;
    }
    void serverDownAtStartThenUp() {
        QFETCH(bool, storedSession);
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        if (storedSession)
            f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        const quint16 port = f.relay->port();
        f.relay->down(); // nothing listens at the program's address

        QVERIFY(f.startProgram());
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QCOMPARE(f.state()->_connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));
        QCOMPARE(f.backend.requests().size(), 0);
        // The stored session is kept for when the server is back.
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()),
                 storedSession ? QStringLiteral("tok-1") : QString());

        if (storedSession) {
            QVERIFY(f.relay->up(port));
            // The poll tries the stored session again on its own and gets in.
            QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("pageFrame"), 15000);
            QCOMPARE(f.state()->_token, std::optional<QString>("tok-1"));
            QTRY_COMPARE(f.backend.countOf("/api/orders"), 1);
            QCOMPARE(f.backend.countOf("/api/me"), 1);
            QCOMPARE(f.backend.requestsTo("/api/me").value(0).header("authorization"),
                     QByteArray("Bearer tok-1"));
            QCOMPARE(f.backend.countOf("/api/login"), 0);
            QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
            QVERIFY(f.notices.isEmpty());
            return;
        }

        // The user tries meanwhile: told the service is down; what was typed stays, the button
        // comes back.
        QVERIFY(f.logInOnPage("alice", "secret-1"));
        QTRY_COMPARE(f.loginNotice(), QStringLiteral("登录服务暂不可用，请稍后再试。"));
        auto* button = f.visible<QPushButton>("loginButton");
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("登录"));
        QCOMPARE(f.visible<QLineEdit>("usernameEdit")->text(), QStringLiteral("alice"));
        QCOMPARE(f.visible<QLineEdit>("passwordEdit")->text(), QStringLiteral("secret-1"));
        QCOMPARE(f.backend.requests().size(), 0);

        // Back up: the documents missed at start-up load first, and the boxes must be ticked
        // again for them before the login goes out, once.
        QVERIFY(f.relay->up(port));
        QVERIFY(click(button));
        QTRY_VERIFY(f.noticed(QStringLiteral("请先阅读协议、勾选同意并确认已阅读隐私政策。")));
        QTRY_VERIFY(!f.visible<QCheckBox>("login-terms")->isChecked());
        QCOMPARE(f.backend.countOf("/api/login"), 0);
        QVERIFY(f.logInOnPage("alice", "secret-1"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.backend.countOf("/api/login"), 1);
        QCOMPARE(f.backend.requestsTo("/api/login").value(0).json().value("username").toString(),
                 QStringLiteral("alice"));
        QTRY_COMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
    }

    // With the program's own limits: a connection that never completes is given up after the
    // connect limit, well before the limit of the whole call, and says so as a network failure.
    void connectThatNeverCompletesEndsAtItsLimit() {
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        f.backend.on("GET", "/api/services", Reply::json(servicesPage(3)));
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startProgram());
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.state()->_requestLimits.connect, std::chrono::milliseconds(5000));
        QCOMPARE(f.state()->_requestLimits.total, std::chrono::milliseconds(20000));
        QVERIFY(f.clickNamed("navServices"));
        QTRY_COMPARE(f.state()->_services.size(), 3);
        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));

        QVERIFY(f.relay->blackHole());
        f.backend.clearRequests();
        QVERIFY(f.send(QStringLiteral("请问代账怎么收费")));
        QTRY_COMPARE(f.pendingFooters(), QStringList{QStringLiteral("发送中…")});
        // The text waits in the chat for the backend to answer again.
        QTRY_COMPARE_WITH_TIMEOUT(f.pendingFooters(),
                                  QStringList{QStringLiteral("发送失败，点击重试")}, 15000);
        QCOMPARE(f.composer()->toPlainText(), QString());
        QCOMPARE(messageIds(*f.state()), (QList<qint64>{1, 2}));

        // A page load ends the same way; the list already shown stays, marked as older.
        QVERIFY(f.clickNamed("chatBackButton"));
        QVERIFY(f.clickNamed("navServices"));
        QTRY_COMPARE_WITH_TIMEOUT(f.listFailure(),
                                  QStringLiteral("机构加载失败，请检查网络后重试。"), 15000);
        QVERIFY(f.visible("listFailureStale"));
        QTRY_VERIFY(!f.visible("servicesProgress"));
        QCOMPARE(f.state()->_services.size(), 3);
        // Neither reached the server. (A poll already under way when the connections stopped
        // completing may still arrive: its connection was made before.)
        QCOMPARE(f.count("POST", "/api/conversations/7/messages"), 0);
        QCOMPARE(f.backend.countOf("/api/services"), 0);
    }

    void schema15BackendIsRefused() {
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        f.backend.serveHealth(15);
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startProgram());
        const QString tooOld =
            QStringLiteral("后台仍是旧版（结构 15），本版需要结构16。请完成配套升级后使用。");
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QTRY_COMPARE(f.loginNotice(), tooOld);
        QCOMPARE(f.state()->_connectionStatus, tooOld);
        // The stored session waits for a backend that can take it.
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));

        QVERIFY(f.logInOnPage("alice", "secret-1"));
        QTRY_COMPARE(f.loginNotice(), QStringLiteral("登录服务暂不可用，请稍后再试。"));
        QTRY_VERIFY(f.visible<QPushButton>("loginButton")->isEnabled());

        // Browsing without an account: the lists are refused as well, and say so.
        QVERIFY(f.clickNamed("guestButton"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QVERIFY(f.clickNamed("navServices"));
        QTRY_COMPARE(f.listFailure(), QStringLiteral("机构加载失败，请检查网络后重试。"));
        QTRY_VERIFY(!f.visible("servicesProgress"));
        // Only the health endpoint was ever asked anything.
        for (const RecordedRequest& request : f.backend.requests())
            QCOMPARE(request.path, QStringLiteral("/api/health"));
        QVERIFY(f.backend.countOf("/api/health") > 0);
    }
};

QTEST_MAIN(StartupFaultsTest)
#include "startup_faults_test.moc"
