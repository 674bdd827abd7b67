// HTTP tests on loopback for the account management routes: devices, blocks, privacy
// requests, the reports a user filed with their appeals, and deactivation. Each route must
// act on the caller's own records only.

#include "demo_data.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// Builds the header list for send(), which takes no token of its own as get() and post() do.
QList<QPair<QByteArray, QByteArray>> bearer(const QString& token) {
    return {{"authorization", "Bearer " + token.toUtf8()}};
}

} // namespace

// Covers the account routes with one server per test function, so the sessions and rows one
// function creates do not reach the next. Rows that need a particular owner or state, such as a
// closed report, are written by SQL, and the behaviour is then checked over HTTP.
class TstAccountManagementApi : public ServerTestCase {
    Q_OBJECT

private:
    ApiResponse del(const QString& path, const QString& token) {
        return api().send("DELETE", path, {}, bearer(token));
    }
    // Logs in to learn the id and so leaves an extra session behind; do not use it in a test that
    // counts sessions.
    qint64 userId(const QString& username) { return userIdOf(loginAs(username)); }

private slots:
    // Calls each route without a token. The 401 has to come ahead of any check of the id or the
    // body, since record 1 need not exist and the body is an empty object.
    void everyRouteNeedsASession() {
        const QList<QPair<QByteArray, QString>> routes = {{"GET", "/sessions"},
                                                          {"DELETE", "/sessions/1"},
                                                          {"GET", "/blocks"},
                                                          {"DELETE", "/blocks/1"},
                                                          {"GET", "/me/privacy-requests"},
                                                          {"POST", "/me/privacy-requests"},
                                                          {"GET", "/reports"},
                                                          {"POST", "/reports/1/appeal"},
                                                          {"POST", "/me/deactivate"}};
        for (const auto& [method, path] : routes) {
            const ApiResponse answer = api().send(method, path, "{}");
            QVERIFY2(answer.status == 401, qPrintable(method + ' ' + path));
            QVERIFY(!answer.error().isEmpty());
        }
    }

    // Opens two sessions for one account and one for another, then ends the second from the first.
    // Both the HTTP token and the open socket of the ended session have to stop working, while the
    // other sessions carry on.
    void sessionsListOwnDevicesAndEndOnlyOwnOnes() {
        const QString first =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        const QString second =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        const QString other =
            m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);

        // The second device holds a realtime socket that must close with its session.
        QWebSocket socket;
        QNetworkRequest upgrade(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->port())));
        upgrade.setRawHeader("authorization", "Bearer " + second.toUtf8());
        socket.open(upgrade);
        // The handshake needs the event loop, so this polls until the socket is connected;
        // otherwise the later check for a closed socket could pass without a connection ever
        // having existed.
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);

        const QJsonArray sessions = api().get(QStringLiteral("/sessions"), first).array();
        // The institution's session must not be counted here, although it is open at the same
        // time.
        QCOMPARE(sessions.size(), 2);
        qint64 secondId = 0;
        int current = 0;
        for (const QJsonValue& session : sessions) {
            // This is the device name that loginBody() sends.
            QCOMPARE(session[QStringLiteral("device_name")].toString(), QStringLiteral("windows"));
            QVERIFY(session[QStringLiteral("expires_at")].toString().contains(QLatin1Char('T')));
            if (session[QStringLiteral("current")].toBool())
                ++current;
            else
                secondId = session[QStringLiteral("id")].toInteger();
        }
        // With two entries and exactly one marked current, secondId can only have come from the
        // other one.
        QCOMPARE(current, 1);
        QVERIFY(secondId > 0);

        // Another account's session reads as unknown and stays alive.
        const qint64 otherId = api()
                                   .get(QStringLiteral("/sessions"), other)
                                   .array()
                                   .at(0)[QStringLiteral("id")]
                                   .toInteger();
        QCOMPARE(del(QStringLiteral("/sessions/%1").arg(otherId), first).status, 404);
        QCOMPARE(api().get(QStringLiteral("/me"), other).status, 200);
        // An id that is not a number is answered like an unknown one, not as a malformed request.
        QCOMPARE(del(QStringLiteral("/sessions/abc"), first).status, 404);

        QCOMPARE(del(QStringLiteral("/sessions/%1").arg(secondId), first).status, 200);
        QCOMPARE(api().get(QStringLiteral("/me"), second).status, 401);
        // The close reaches the client through the event loop some time after the DELETE was
        // answered, hence the polling.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(api().get(QStringLiteral("/me"), first).status, 200);
        QCOMPARE(api().get(QStringLiteral("/sessions"), first).array().size(), 1);
    }

    // Sets up one block made by the caller and one made against the caller, so that a route which
    // mixes up the two columns is caught.
    void blocksListAndReleaseOnlyTheCallersOwn() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        const qint64 me = userId(DemoAccounts::kCustomer);
        const qint64 vendor = userId(DemoAccounts::kInstitution);
        const qint64 staff = userId(DemoAccounts::kStaff);
        // The values fill two rows in order: the customer blocks the institution, then a staff
        // account blocks the customer.
        m_server->execSql(
            QStringLiteral("INSERT INTO blocks(blocker_id, blocked_user_id, created_at)"
                           " VALUES(?, ?, 1), (?, ?, 2)"),
            {me, vendor, staff, me});

        const QJsonArray blocks = api().get(QStringLiteral("/blocks"), token).array();
        // Two rows mention the caller, but only the one where the caller is the blocker may be
        // listed. Being blocked is not disclosed.
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0][QStringLiteral("blocked_user_id")].toInteger(), vendor);
        QCOMPARE(blocks[0][QStringLiteral("username")].toString(), DemoAccounts::kInstitution);
        QVERIFY(!blocks[0][QStringLiteral("display_name")].toString().isEmpty());

        // A block someone else made is not the caller's to lift.
        QCOMPARE(del(QStringLiteral("/blocks/%1").arg(me), token).status, 404);
        QCOMPARE(del(QStringLiteral("/blocks/%1").arg(vendor), token).status, 200);
        QCOMPARE(api().get(QStringLiteral("/blocks"), token).array().size(), 0);
        // Lifting the same block again gives 404, which shows that the row is gone and that a
        // repeat is not reported as success.
        QCOMPARE(del(QStringLiteral("/blocks/%1").arg(vendor), token).status, 404);
        const QString staffToken =
            m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        // The staff member's block names the customer as blocked user, the very id used in the
        // refused DELETE above. It must still be there.
        QCOMPARE(api().get(QStringLiteral("/blocks"), staffToken).array().size(), 1);
    }

    // Files six requests, of which three are valid, then checks that just those are stored and
    // that another account sees none of them.
    void privacyRequestsAreFiledAndListedPerUser() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // The cases mark the edges: an unknown type, a note of blanks only, and a length limit
        // where 2000 characters pass and 2001 are refused. The spaces around the first note are
        // there for the trimming check below.
        const struct {
            QJsonObject body;
            int status;
        } cases[] = {
            {{{"request_type", "access"}, {"note", "  请提供我的资料副本  "}}, 201},
            {{{"request_type", "closure"}, {"note", "注销账号"}}, 201},
            {{{"request_type", "export"}, {"note", "导出"}}, 400},
            {{{"request_type", "erasure"}, {"note", "   "}}, 400},
            {{{"request_type", "erasure"}, {"note", QString(2001, QLatin1Char('x'))}}, 400},
            {{{"request_type", "correction"}, {"note", QString(2000, QLatin1Char('x'))}}, 201},
        };
        for (const auto& c : cases) {
            const ApiResponse answer =
                api().post(QStringLiteral("/me/privacy-requests"), c.body, token);
            QCOMPARE(answer.status, c.status);
        }
        const QJsonArray items = api()
                                     .get(QStringLiteral("/me/privacy-requests"), token)
                                     .object()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        // Three cases expect 201, so a refused request that was stored all the same would show up
        // here.
        QCOMPARE(items.size(), 3);
        // The list runs newest first, so the first case filed comes last.
        const QJsonObject oldest = items.last().toObject();
        QCOMPARE(oldest.value(QStringLiteral("request_type")).toString(), QStringLiteral("access"));
        QCOMPARE(oldest.value(QStringLiteral("status")).toString(), QStringLiteral("requested"));
        // The text is sent as "note" but read back as "details", without the surrounding spaces.
        QCOMPARE(oldest.value(QStringLiteral("details")).toString(),
                 QStringLiteral("请提供我的资料副本"));

        const QString other =
            m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        QVERIFY(api()
                    .get(QStringLiteral("/me/privacy-requests"), other)
                    .object()
                    .value(QStringLiteral("items"))
                    .toArray()
                    .isEmpty());
    }

    // Uses an open report, a closed one, and a closed one filed by the other side to check who may
    // appeal, when, and how often.
    void reportsListFiledOnesAndAppealOnlyClosedOnesOnce() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        const qint64 me = userId(DemoAccounts::kCustomer);
        const qint64 vendor = userId(DemoAccounts::kInstitution);
        // The ids are fixed so that the routes below can name the reports. All three share the
        // same creation time.
        const QString insert = QStringLiteral(
            "INSERT INTO reports(id, reporter_id, reported_user_id, reason_code, description,"
            " status, review_note, created_at, updated_at) VALUES(?, ?, ?, 'spam', ?, ?, ?, 1, 1)");
        m_server->execSql(insert, {1, me, vendor, QStringLiteral("广告骚扰"),
                                   QStringLiteral("open"), QStringLiteral("")});
        m_server->execSql(insert, {2, me, vendor, QStringLiteral("虚假宣传"),
                                   QStringLiteral("closed"), QStringLiteral("已核实处理")});
        // Filed about the caller by someone else: not in the caller's list.
        m_server->execSql(insert, {3, vendor, me, QStringLiteral("反诉"), QStringLiteral("closed"),
                                   QStringLiteral("无")});

        const QJsonArray reports = api().get(QStringLiteral("/reports"), token).array();
        QCOMPARE(reports.size(), 2);
        // Since the creation times are equal, they cannot decide the order; the higher id is
        // expected first.
        QCOMPARE(reports[0][QStringLiteral("id")].toInteger(), 2);
        QCOMPARE(reports[0][QStringLiteral("review_note")].toString(),
                 QStringLiteral("已核实处理"));
        QVERIFY(reports[1][QStringLiteral("review_note")].isNull());
        // No appeal has been made yet, so the time is null; after the appeal it holds a timestamp.
        QVERIFY(reports[1][QStringLiteral("appealed_at")].isNull());

        const QJsonObject note{{"note", "处理结果与事实不符"}};
        // Report 1 belongs to the caller but is still open, so the conflict is about its state.
        QCOMPARE(api().post(QStringLiteral("/reports/1/appeal"), note, token).status, 409);
        // Report 3 is closed and could be appealed by its reporter, but to the person it is about
        // it reads as unknown.
        QCOMPARE(api().post(QStringLiteral("/reports/3/appeal"), note, token).status, 404);
        // A blank note is refused without using up the single appeal, as the valid one that
        // follows must still succeed.
        QCOMPARE(api().post(QStringLiteral("/reports/2/appeal"), {{"note", " "}}, token).status,
                 400);
        QCOMPARE(api().post(QStringLiteral("/reports/2/appeal"), note, token).status, 200);
        // The first appeal moved the report from closed to appealed, so a second one meets a
        // conflict.
        QCOMPARE(api().post(QStringLiteral("/reports/2/appeal"), note, token).status, 409);

        const QJsonObject appealed =
            api().get(QStringLiteral("/reports"), token).array()[0].toObject();
        QCOMPARE(appealed.value(QStringLiteral("status")).toString(), QStringLiteral("appealed"));
        QVERIFY(
            appealed.value(QStringLiteral("appealed_at")).toString().contains(QLatin1Char('T')));
    }

    // All four sessions are opened before the deactivation, because the test compares which of
    // them survive it.
    void deactivationNeedsThePasswordAndEndsTheInstitutionsSessions() {
        const QString owner =
            m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        const QString ownerElsewhere =
            m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        const QString staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        const QString customer =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);

        // Neither an empty nor a wrong password may change anything: the same token has to keep
        // working after each refusal.
        for (const QString& wrong : {QString(), QStringLiteral("not-the-password")}) {
            const ApiResponse refused =
                api().post(QStringLiteral("/me/deactivate"), {{"password", wrong}}, owner);
            QCOMPARE(refused.status, 403);
            QVERIFY(!refused.error().isEmpty());
            QCOMPARE(api().get(QStringLiteral("/me"), owner).status, 200);
        }
        // A body without the password field is refused with 403 like a wrong password, not with
        // 400.
        QCOMPARE(api().post(QStringLiteral("/me/deactivate"), {}, owner).status, 403);

        QCOMPARE(api()
                     .post(QStringLiteral("/me/deactivate"),
                           {{"password", DemoAccounts::kInstitutionPassword}}, owner)
                     .status,
                 200);
        // Closing the institution ends both of the owner's sessions, including the one that did
        // not ask for it, and the staff member's too.
        for (const QString& ended : {owner, ownerElsewhere, staff})
            QCOMPARE(api().get(QStringLiteral("/me"), ended).status, 401);
        // A customer is not part of the institution, so this session must stay valid.
        QCOMPARE(api().get(QStringLiteral("/me"), customer).status, 200);
        // The account is closed for good: its password no longer opens a session.
        QVERIFY(m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword)
                    .isEmpty());
    }

    // Checks the download route without a token, first with no file set and then after a restart
    // with one.
    void installerIsHandedOutOnlyWhenConfigured() {
        QCOMPARE(api().get(QStringLiteral("/app/download")).status, 404);
        QTemporaryDir dir;
        QFile installer(dir.filePath(QStringLiteral("setup.exe")));
        QVERIFY(installer.open(QIODevice::WriteOnly));
        // The length is given because the content holds a zero byte, where a plain C string would
        // end: 4 bytes, a space and 9 letters make 14.
        installer.write(QByteArray("MZ\x90\x00 installer", 14));
        // Closing writes out the buffered bytes, so the server finds the complete file.
        installer.close();
        // The server receives its settings when it is constructed, so a new download file needs a
        // restart.
        QVERIFY(m_server->restart([&](DevServerConfig& config) {
            config.appRelease.downloadFile = installer.fileName();
        }));
        const ApiResponse answer = api().get(QStringLiteral("/app/download"));
        QCOMPARE(answer.status, 200);
        // Compares the raw bytes, since the file is not JSON; this also proves that nothing is cut
        // at the zero byte.
        QCOMPARE(answer.raw, QByteArray("MZ\x90\x00 installer", 14));
    }
};

// Provides an event loop for sockets and timers without needing a display.
QTEST_GUILESS_MAIN(TstAccountManagementApi)
#include "tst_account_management_api.moc"
