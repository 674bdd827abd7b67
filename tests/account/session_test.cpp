// Restoring a stored session at start-up, saving it, logging out and clearing the
// session's temporary media.
#include "account_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUuid>
#include <QWebSocket>

using namespace yvn;
using namespace yvn::test;

namespace {

// Appends the first eight hex digits of a random UUID, giving a name such as "yvn-chat-3f2a91c0",
// so folders from parallel or earlier runs do not collide. The prefix stays in front because the
// folder rule tested below depends on it.
QString uniqueName(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// The file keeps the folder from being empty, so deleting it takes a recursive removal. Returns
// false if the folder or file cannot be created or fewer than the four bytes are accepted; callers
// wrap it in QVERIFY so that a broken setup is not mistaken for a result.
bool makeFolderWithFile(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    QFile file(path + QStringLiteral("/voice.wav"));
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

} // namespace

// Each test builds its own StateFixture, so backend, credentials and page state are not shared
// between tests. Stored tokens are inserted before the state exists when start-up should find
// them, and after `startState()` when it should not. Tests that must act while start-up is still
// running construct HomePageState directly instead of calling `startState()`. A slot ending in
// `_data` supplies the rows for the slot of the same name.
class SessionTest : public QObject {
    Q_OBJECT
private slots:
    // The unedited field gives the fixed scope "local-launcher". An entered address is reduced to
    // its origin: the surrounding spaces, the path "/v1" and the trailing slash all go, so
    // spellings that differ only in these share one stored session.
    void scopeFollowsTheAddressField() {
        StateFixture f;
        QVERIFY(f.startState());
        QCOMPARE(f.state->_sessionScope(), QStringLiteral("local-launcher"));
        f.state->_apiRoot->setText(QStringLiteral("  https://api.example.cn/v1/ "));
        QCOMPARE(f.state->_sessionScope(), QStringLiteral("https://api.example.cn"));
    }

    void restoresStoredSessionAndLoadsLists() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        // Must come before `startState()`, since the store is read during start-up.
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startState());
        QCOMPARE(f.state->_token, std::optional<QString>("tok-1"));
        QCOMPARE(f.state->_user->value("username").toString(), QStringLiteral("alice"));
        QVERIFY(!f.state->_verifyingSession);
        QVERIFY(!f.state->_restoringSession);

        // `value(0)` yields a default request when none was recorded, so a missing call fails the
        // comparison below instead of indexing out of range.
        const RecordedRequest me = f.backend.requestsTo("/api/me").value(0);
        QCOMPARE(me.header("authorization"), QByteArray("Bearer tok-1"));
        // The lists load after the gates, services before policy content.
        QTRY_VERIFY(f.backend.countOf("/api/content") >= 1);
        // Keeps the first occurrence of each path, so repeated requests do not disturb the order.
        // A path that never came has index -1 and breaks the chain: without "/api/me/privacy", for
        // example, the first check would ask for an index of 0 or more to be below -1.
        QStringList order;
        for (const RecordedRequest& r : f.backend.requests())
            if (!order.contains(r.path))
                order << r.path;
        QVERIFY(order.indexOf("/api/me") < order.indexOf("/api/me/privacy"));
        QVERIFY(order.indexOf("/api/me/privacy") < order.indexOf("/api/services"));
        QVERIFY(order.indexOf("/api/services") < order.indexOf("/api/content"));
    }

    void noUsableStoredToken_data() {
        // The marker is needed because an entry holding empty text is a case of its own and
        // differs from no entry at all.
        QTest::addColumn<QString>("stored"); // "<none>" for no entry
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("no entry") << "<none>" << false;
        QTest::newRow("empty text") << "" << false;
        // The token is present and would be accepted, so only the failing read can keep the
        // session from being restored.
        QTest::newRow("store cannot be read") << "tok-1" << true;
    }
    void noUsableStoredToken() {
        QFETCH(QString, stored);
        QFETCH(bool, unreadable);
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        if (stored != QLatin1String("<none>"))
            f.platform.credentials->entries.insert(launcherKey(), stored);
        f.platform.credentials->failReads = unreadable;
        QVERIFY(f.startState());
        QVERIFY(!f.state->_token);
        QVERIFY(!f.state->_verifyingSession);
        QVERIFY(!f.state->_restoringSession);
        // With no token in hand there is nothing to verify, so the server must not be asked.
        QCOMPARE(f.backend.countOf("/api/me"), 0);
        // Only a store that failed is worth a word: the login will not be remembered either.
        QCOMPARE(f.state->_loginNotice,
                 unreadable ? std::optional<QString>(QStringLiteral(
                                  "系统凭据存储不可用，无法恢复上次的登录，本次登录也不会被记住。"))
                            : std::nullopt);
    }

    // The backend is set up for "tok-current", so the stored "tok-old" is refused. A refusal by
    // the server is final: the entry is deleted and no retry stays pending, unlike the dropped
    // connection in `unreachableBackendKeepsTokenForTheRetry`.
    void expiredStoredTokenIsDeleted() {
        StateFixture f;
        serveAccount(f.backend, "tok-current");
        f.platform.credentials->entries.insert(launcherKey(), "tok-old");
        QVERIFY(f.startState());
        QVERIFY(!f.state->_token);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
        QCOMPARE(f.state->_loginNotice, std::optional<QString>("登录已过期或已退出，请重新登录。"));
        QVERIFY(!f.state->_verifyingSession);
    }

    void lateExpiryDoesNotTouchANewLogin() {
        StateFixture f;
        serveAccount(f.backend, "tok-new");
        // The refusal is held back for 1500 ms, which leaves time to complete a login before it
        // arrives.
        f.backend.on("GET", "/api/me", Reply::error(401, "登录已失效").after(1500));
        f.platform.credentials->entries.insert(launcherKey(), "tok-old");
        // Built directly so that the test gets control while `/api/me` is still unanswered.
        f.state = std::make_unique<HomePageState>();
        HomePageState& s = *f.state;
        QTRY_COMPARE(f.backend.countOf("/api/me"), 1);
        // The user logs in while the old token is still being verified.
        s._termsAccepted = true;
        s._privacyConfirmed = true;
        s._username->setText("alice");
        s._password->setText("secret-password");
        QVERIFY(finishTask(s._login()));
        QCOMPARE(s._token, std::optional<QString>("tok-new"));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-new"));
        // Start-up ends only after the late 401 has been handled. The token and the stored entry
        // are therefore compared twice: before this wait to show that the login took effect, and
        // after it to show that the old refusal neither cleared nor deleted them.
        QTRY_VERIFY_WITH_TIMEOUT(!s._booting, 10000);
        QCOMPARE(s._token, std::optional<QString>("tok-new"));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-new"));
        QVERIFY(!s._loginNotice);
    }

    void restoreDropsAnAnswerForAnotherAddress() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        // The answer is a success, so the changed address is the only reason to discard it. The
        // 600 ms delay gives the test time to edit the field first.
        f.backend.on("GET", "/api/me", Reply::json(customer()).after(600));
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        f.state = std::make_unique<HomePageState>();
        HomePageState& s = *f.state;
        QTRY_COMPARE(f.backend.countOf("/api/me"), 1);
        // The address changes while /me is answered: the token belongs to another scope.
        s._apiRoot->setText(f.backend.baseUrl() + QStringLiteral("/"));
        QTRY_VERIFY_WITH_TIMEOUT(!s._booting, 10000);
        QVERIFY(!s._token);
        QVERIFY(!s._restoringSession);
        // The privacy check follows `/api/me` in a normal restore, so a count of zero shows that
        // the restore stopped at the dropped answer. The new address still points to this backend,
        // so a request sent there would be counted too.
        QCOMPARE(f.backend.countOf("/api/me/privacy"), 0);
    }

    void restoreWaitsForItsTurn_data() {
        QTest::addColumn<QString>("busy");
        QTest::newRow("a restore runs") << "restoring";
        QTest::newRow("a login runs") << "loggingIn";
        QTest::newRow("a session exists") << "token";
    }
    // Start-up runs first with an empty store, which leaves the `/api/me` count at zero. The token
    // is added and one blocking condition set by hand afterwards, so a restore that did not hold
    // back would show up as a request.
    void restoreWaitsForItsTurn() {
        QFETCH(QString, busy);
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        s._restoringSession = busy == "restoring";
        s._loggingIn = busy == "loggingIn";
        if (busy == "token")
            s._token = QStringLiteral("tok-other");
        QVERIFY(finishTask(s._restoreSession()));
        QCOMPARE(f.backend.countOf("/api/me"), 0);
        // A restore that gives way must not clear the flag owned by the one already running: it
        // stays true in the "restoring" row and false in the other two.
        QCOMPARE(s._restoringSession, busy == "restoring");
    }

    void logoutClosesTheRealtimeChannel() {
        StateFixture f;
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // A QPointer becomes null when its object is destroyed, which lets the test see the
        // deletion itself and not just the cleared member.
        QPointer<QWebSocket> socket =
            new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &s);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.backend.port())));
        // The connection must be established before the logout; otherwise the count of zero open
        // sockets at the end would prove nothing.
        QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
        s._realtimeSocket = socket;
        s._token = QStringLiteral("tok-1");
        QVERIFY(finishTask(s._logout()));
        QVERIFY(!s._realtimeSocket);
        // Waits because the socket object may be destroyed later, from the event loop, while
        // `_realtimeSocket` has to be empty as soon as the logout finishes.
        QTRY_VERIFY(!socket);
        QTRY_COMPARE(f.backend.openWebSockets(), 0);
    }

    void unreachableBackendKeepsTokenForTheRetry() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        // A dropped connection says nothing about whether the token is valid. It therefore stays
        // in the store and `_verifyingSession` stays set, but `_token` remains empty until a
        // server has confirmed it.
        f.backend.on("GET", "/api/me", Reply::dropped());
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startState());
        QVERIFY(!f.state->_token);
        QVERIFY(f.state->_verifyingSession);
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));

        // The poll retries the restore while the token waits for verification.
        f.backend.on("GET", "/api/me", Reply::json(customer()));
        // The poll completes the restore from the stored entry without a new login.
        QVERIFY(finishTask(f.state->_poll()));
        QCOMPARE(f.state->_token, std::optional<QString>("tok-1"));
        QVERIFY(!f.state->_verifyingSession);
    }

    void oldBackendShowsTheCompatibilityNotice() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        // The health answer alone stops the restore before the token is sent. Since no server has
        // refused the token, it stays stored and can be used once the backend is compatible.
        f.backend.serveHealth(15);
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startState());
        QVERIFY(!f.state->_token);
        QVERIFY(!f.state->_verifyingSession);
        QCOMPARE(f.state->_loginNotice, std::optional<QString>(f.state->_backendVersionMessage()));
        QCOMPARE(f.backend.countOf("/api/me"), 0);
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
    }

    void refusedPasswordChangeEndsTheRestoredSession() {
        StateFixture f;
        serveAccount(f.backend, "tok-1", customer(/*mustChange=*/true));
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        // Start-up cannot finish here until the password dialog is answered, so the test builds
        // the state itself and waits for the dialog.
        f.state = std::make_unique<HomePageState>();
        QDialog* dialog = nullptr;
        // The inner parentheses keep the assignment a single condition; the macro repeats the
        // lookup until the dialog is visible.
        QTRY_VERIFY((dialog = visibleDialog("passwordChangeDialog")));
        clickIn(dialog, "passwordChangeLogoutButton");
        QTRY_VERIFY(!f.state->_booting);
        QVERIFY(!f.state->_token);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        // The token is already gone from the state by now, yet the request must still carry it so
        // that the server can end the right session.
        QCOMPARE(f.backend.requestsTo("/api/logout").value(0).header("authorization"),
                 QByteArray("Bearer tok-1"));
        // The password gate comes before the privacy gate, so refusing it means the privacy status
        // is never requested.
        QCOMPARE(f.backend.countOf("/api/me/privacy"), 0);
        QTRY_COMPARE(f.state->_loginNotice, std::optional<QString>("修改密码后才能继续"));
    }

    // The restored session ends while the password dialog waits, and the user logs in
    // again; refusing the old dialog then ends nothing.
    void anEndedRestoresGateLeavesTheNextSessionAlone() {
        StateFixture f;
        serveAccount(f.backend, "tok-1", customer(/*mustChange=*/true));
        // The login returns a different token and an account that need not change its password, so
        // the second session passes without a gate and can be told apart from the first.
        f.backend.on("POST", "/api/login",
                     Reply::json(QJsonObject{{"token", "tok-2"}, {"user", customer()}}));
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        f.state = std::make_unique<HomePageState>();
        HomePageState& s = *f.state;
        QDialog* gate = nullptr;
        QTRY_VERIFY((gate = visibleDialog("passwordChangeDialog")));

        QVERIFY(finishTask(s._logout()));
        s._termsAccepted = s._privacyConfirmed = true;
        s._username->setText("alice");
        s._password->setText("secret-password");
        QVERIFY(finishTask(s._login()));
        QCOMPARE(s._token, std::optional<QString>("tok-2"));

        // The restore is still suspended on this dialog. Answering it lets the restore run to its
        // end, and `_restoringSession` turning false marks the point after which it can do no more
        // harm.
        clickIn(gate, "passwordChangeLogoutButton");
        QTRY_VERIFY(!s._restoringSession);
        QCOMPARE(s._token, std::optional<QString>("tok-2"));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-2"));
        // The number of logout requests is left open, even zero; what matters is that none of them
        // carries "tok-2".
        for (const RecordedRequest& request : f.backend.requestsTo("/api/logout"))
            QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));
    }

    // A gate that refuses or cannot be answered at restore keeps the account out; the login
    // page says why, and only a server that could not be reached is asked again.
    void restoreGateFailure_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("notice"); // empty: none shown
        QTest::addColumn<bool>("retried");
        QTest::newRow("privacy notice not configured") << "unconfigured"
                                                       << "未配置" << false;
        QTest::newRow("privacy notice refused") << "refused"
                                                << "接受当前隐私告知后才能使用账号功能" << false;
        QTest::newRow("server refuses /me") << "me-500"
                                            << "维护中" << false;
        QTest::newRow("privacy status unreachable") << "privacy-dropped"
                                                    << "" << true;
    }
    // Each row replaces one answer of an otherwise working account, so the restore fails at
    // exactly that point.
    void restoreGateFailure() {
        QFETCH(QString, failure);
        QFETCH(QString, notice);
        QFETCH(bool, retried);
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        if (failure == "unconfigured")
            f.backend.on("GET", "/api/me/privacy",
                         Reply::json(QJsonObject{{"configured", false}, {"message", "未配置"}}));
        if (failure == "refused")
            f.backend.on("GET", "/api/me/privacy",
                         Reply::json(QJsonObject{{"configured", true},
                                                 {"accepted", false},
                                                 {"notice", "我们收集的信息……"},
                                                 {"version", "2025-05"}}));
        if (failure == "me-500")
            f.backend.on("GET", "/api/me", Reply::error(500, "维护中"));
        if (failure == "privacy-dropped")
            f.backend.on("GET", "/api/me/privacy", Reply::dropped());
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        f.state = std::make_unique<HomePageState>();
        HomePageState& s = *f.state;
        // Only this row opens a dialog. Start-up would wait for it indefinitely, so it is refused
        // here before the common wait below.
        if (failure == "refused") {
            QDialog* privacy = nullptr;
            QTRY_VERIFY((privacy = visibleDialog("privacyConsentDialog")));
            clickIn(privacy, "privacyLogoutButton");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!s._booting && !s._restoringSession, 10000);
        QVERIFY(!s._token);
        QVERIFY(!s._user);
        // An absent notice counts as empty text, which is how the data rows write "none shown".
        QCOMPARE(s._loginNotice.value_or(QString()), notice);
        QCOMPARE(s._verifyingSession, retried);

        // Counted after start-up has settled, so only the poll can add to it. With one request so
        // far, the unreachable row must reach 2 and the others stay at 1.
        const int asked = f.backend.countOf("/api/me");
        QVERIFY(finishTask(s._poll()));
        QCOMPARE(f.backend.countOf("/api/me"), retried ? asked + 1 : asked);
    }

    // Failing to store the token costs only the next automatic login: the running session keeps
    // its token, the user gets one notice, and the typed password is cleared all the same.
    void failedSaveKeepsTheSessionAndSaysSo() {
        StateFixture f;
        QVERIFY(f.startState());
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        f.platform.credentials->failWrites = true;
        f.state->_token = QStringLiteral("tok-1");
        f.state->_password->setText("typed");
        QVERIFY(finishTask(f.state->_saveSession()));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(),
                 QStringLiteral("已登录，但设备未能保存登录状态，下次可能需要重新登录。"));
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
        QCOMPARE(f.state->_token, std::optional<QString>("tok-1"));
        QVERIFY(f.state->_password->text().isEmpty());

        f.platform.credentials->failWrites = false;
        QVERIFY(finishTask(f.state->_saveSession()));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
        // Still 1, because a successful save says nothing.
        QCOMPARE(notices.size(), 1);
    }

    void logoutEndsTheSession_data() {
        QTest::addColumn<bool>("withToken");
        QTest::newRow("logged in") << true;
        QTest::newRow("guest") << false;
    }
    // Every field is first given a value that differs from its cleared state; otherwise the checks
    // after the logout would pass without any clearing.
    void logoutEndsTheSession() {
        QFETCH(bool, withToken);
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // Inserted after start-up so that it is not restored. The guest row has it too: a logout
        // deletes the stored entry even when no token is in use.
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        if (withToken) {
            s._token = QStringLiteral("tok-1");
            s._user = customer();
        } else {
            s._guestBrowsing = true;
        }
        const JsonList one{QJsonObject{{"id", 1}}};
        s._termsAccepted = s._privacyConfirmed = true;
        s._password->setText("typed");
        s._content = s._orders = s._conversations = s._messages = s._quotes = one;
        s._services = s._providerServices = one;
        s._orderFilters.insert("status", "open");
        s._orderStats = QJsonObject{{"open", 1}};
        s._ordersTotal = 3;
        s._ordersError = QStringLiteral("x");
        s._quotesError = QStringLiteral("y");
        s._quotesHasMore = true;
        s._activeConversation = QJsonObject{{"id", 1}};
        s._navIndex = 2;
        s._region = QStringLiteral("随州");
        s._realtimeConnecting = true;
        // The counters are read beforehand because only the step matters: one logout must raise
        // each by exactly one.
        const int generation = s._sessionGeneration;
        const int contentSeq = s._contentRequestSeq;
        const int quotesSeq = s._quotesRequestSeq;
        const int attempt = s._realtimeAttempt;
        const QString ownFolder = QDir::temp().filePath(uniqueName("yvn-chat-"));
        QVERIFY(makeFolderWithFile(ownFolder));
        s._temporaryMediaDir = ownFolder;

        QVERIFY(finishTask(s._logout()));
        QCOMPARE(s._sessionGeneration, generation + 1);
        QCOMPARE(s._contentRequestSeq, contentSeq + 1);
        QCOMPARE(s._quotesRequestSeq, quotesSeq + 1);
        QCOMPARE(s._realtimeAttempt, attempt + 1);
        QVERIFY(!s._realtimeConnecting);
        QVERIFY(!s._token && !s._user && !s._guestBrowsing && !s._activeConversation);
        QVERIFY(!s._termsAccepted && !s._privacyConfirmed);
        QVERIFY(s._password->text().isEmpty());
        QVERIFY(s._content.isEmpty() && s._orders.isEmpty() && s._conversations.isEmpty());
        QVERIFY(s._messages.isEmpty() && s._quotes.isEmpty());
        QVERIFY(s._orderFilters.isEmpty() && s._orderStats.isEmpty());
        QCOMPARE(s._ordersTotal, 0);
        QVERIFY(!s._ordersError && !s._quotesError && !s._quotesHasMore);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
        QVERIFY(!QDir(ownFolder).exists());
        QVERIFY(!s._temporaryMediaDir);
        // The workbench's own services and the page shown belong to the session; the public
        // catalogue and the city do not.
        QVERIFY(s._providerServices.isEmpty());
        QCOMPARE(s._navIndex, 0);
        QCOMPARE(s._services.size(), 1);
        QCOMPARE(s._region, QStringLiteral("随州"));

        // A guest has no token to revoke, so the server hears nothing, while the local clearing
        // above is the same for both rows.
        QCOMPARE(f.backend.countOf("/api/logout"), withToken ? 1 : 0);
        if (withToken)
            QCOMPARE(f.backend.requestsTo("/api/logout").value(0).header("authorization"),
                     QByteArray("Bearer tok-1"));
    }

    // The address changes while the logout waits for the keyring: the old server's token
    // goes to no server at all.
    void logoutSendsNoTokenToANewAddress() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        // This server would answer a logout normally, so a count of zero means that nothing was
        // sent to it, not that it could not be reached.
        TestBackend other;
        QVERIFY(other.start());
        other.serveHealth(16);
        other.on("POST", "/api/logout", Reply::json(QJsonObject{{"ok", true}}));
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        s._token = QStringLiteral("tok-1");
        // Holds the logout at the removal of the stored entry for 300 ms, the window in which the
        // address changes.
        f.platform.credentials->removeDelayMs = 300;
        // A QCoro task starts running when it is called and returns here at its first suspension.
        // The logout has therefore begun under the old address before the next line changes it.
        QCoro::Task<> logout = s._logout();
        s._apiRoot->setText(other.baseUrl());
        QVERIFY(finishTask(std::move(logout)));
        QVERIFY(!s._token);
        QCOMPARE(other.countOf("/api/logout"), 0);
        QCOMPARE(f.backend.countOf("/api/logout"), 0);
    }

    // An entry that cannot be removed must not keep the user logged in: the token is dropped
    // locally and the server is still told.
    void logoutSurvivesAStoreThatFails() {
        StateFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.startState());
        f.platform.credentials->failRemoves = true;
        f.state->_token = QStringLiteral("tok-1");
        QVERIFY(finishTask(f.state->_logout()));
        QVERIFY(!f.state->_token);
        QCOMPARE(f.backend.countOf("/api/logout"), 1);
    }

    // A folder is deleted only if it is a real directory, lies directly in the temporary directory
    // and has the "yvn-chat-" prefix. Each existing folder that must survive breaks one of these
    // conditions and meets the others.
    void temporaryFolderRule_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("own folder in the temporary directory") << "own" << true;
        QTest::newRow("another prefix") << "other-prefix" << false;
        QTest::newRow("outside the temporary directory") << "outside" << false;
        QTest::newRow("link in the temporary directory to a folder outside") << "link" << false;
        QTest::newRow("nested below an own folder") << "nested" << false;
        QTest::newRow("missing folder") << "missing" << false;
    }
    void temporaryFolderRule() {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        StateFixture f;
        QVERIFY(f.startState());
        const QDir temp = QDir::temp();
        // A folder outside the temporary directory: beside the test program.
        const QString outside =
            QDir(QCoreApplication::applicationDirPath()).filePath(uniqueName("yvn-chat-"));
        QString folder;
        QStringList cleanup;
        if (kind == "own") {
            folder = temp.filePath(uniqueName("yvn-chat-"));
        } else if (kind == "other-prefix") {
            folder = temp.filePath(uniqueName("yvn-other-"));
        } else if (kind == "outside") {
            folder = outside;
        } else if (kind == "link") {
            // The target gets the file, so a deletion that followed the link would be noticed as a
            // missing voice.wav.
            QVERIFY(makeFolderWithFile(outside));
            cleanup << outside;
            folder = temp.filePath(uniqueName("yvn-chat-"));
            QVERIFY(QFile::link(outside, folder));
        } else if (kind == "nested") {
            const QString parent = temp.filePath(uniqueName("yvn-chat-"));
            cleanup << parent;
            // Parent and child both have the accepted prefix; only the extra level makes the path
            // unacceptable.
            folder = parent + QStringLiteral("/") + uniqueName("yvn-chat-");
        } else {
            folder = temp.filePath(uniqueName("yvn-chat-"));
        }
        // The link already leads to a filled folder, and the missing one must not be created.
        if (kind != "link" && kind != "missing")
            QVERIFY(makeFolderWithFile(folder));
        cleanup << folder;

        f.state->_temporaryMediaDir = folder;
        QVERIFY(finishTask(f.state->_clearTemporaryMedia()));
        // The member is cleared in every case, including when the folder is left alone.
        QVERIFY(!f.state->_temporaryMediaDir);
        // For "own" the folder is gone, so true is compared with true. "missing" is left out
        // because its folder is absent although nothing was deleted, which would compare true with
        // false.
        if (kind != "missing")
            QCOMPARE(!QFileInfo::exists(folder), deleted);
        if (kind == "link")
            QVERIFY(QFileInfo::exists(outside + QStringLiteral("/voice.wav")));

        for (const QString& path : cleanup) {
            // Takes away the link itself and fails harmlessly on a directory. It has to come first
            // so that the recursive removal is not applied through a link.
            QFile::remove(path); // a link
            QDir(path).removeRecursively();
        }
    }

    void disposalClearsTheFolder() {
        StateFixture f;
        QVERIFY(f.startState());
        const QString folder = QDir::temp().filePath(uniqueName("yvn-chat-"));
        QVERIFY(makeFolderWithFile(folder));
        f.state->_temporaryMediaDir = folder;
        // Destroys the state without running the event loop afterwards, so the folder must already
        // be gone when the destructor returns. Work left for a later event would fail the next
        // check.
        f.state.reset();
        QVERIFY(!QDir(folder).exists());
    }
};

// The macro supplies `main` and creates the application object that the text fields and dialogs of
// these tests depend on.
QTEST_MAIN(SessionTest)
#include "session_test.moc"
