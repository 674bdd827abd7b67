/*
 * Drives the server address dialog against a running HomePageState and checks what is stored, what
 * the old and new servers are sent, and which session remains. openDialog starts the state's
 * settings task, save types and clicks, and polling checks then wait, since the results arrive
 * through the event loop. An accepted address goes through stages: it is written to the settings,
 * a running session is logged out on the old server, then the state switches and checks the new
 * one. Several tests break that chain at a different stage. Replies and stored credentials must be
 * registered before the action that needs them.
 */
#include "backend/api_config.h"
#include "backend/server_settings_dialog.h"
#include "base/request_errors.h"
#include "gui_driver.h"
#include "shell/home_page.h"
#include "state/session_store.h"
#include "state_fixture.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace yvn;
using namespace yvn::test;

namespace {

// Returns the visible dialog, or null when none appears before the wait runs out, so callers
// verify the pointer before using it.
ServerSettingsDialog* openDialog(HomePageState& state) {
    // The task is started without being awaited: it belongs to a dialog the test has yet to
    // operate, so waiting for it here would block the test.
    state._startQuietly(state._showSettings());
    ServerSettingsDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        // The dialog is not handed back by the state, so it is looked up among the top-level
        // widgets. Hidden ones are skipped, which keeps a dialog that was already closed from
        // being taken for the new one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ServerSettingsDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Replaces the field's content through key events, as a user would, and presses save. It returns
// right after the click; what follows from it has to be polled by the caller.
void save(ServerSettingsDialog* dialog, const QString& address) {
    auto* field = dialog->findChild<QLineEdit*>("apiAddressField");
    // The field opens with the current address in it. Without the selection the typed text would
    // be added to that address instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, address);
    QVERIFY(click(dialog->findChild<QPushButton*>("saveButton")));
}

// Reads the settings file through a QSettings of its own, so the result is what was stored and not
// what the state holds in memory. A missing key gives an empty string, which the tests take as
// nothing saved.
QString savedAddress(const TestPlatform& platform) {
    return QSettings(platform.settingsPath(), QSettings::IniFormat)
        .value("yvn_api_base_url")
        .toString();
}

} // namespace

class ServerSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogOffersTheCurrentAddressAndCancels() {
        StateFixture f;
        QVERIFY(f.startState());
        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("服务端地址"));
        auto* field = dialog->findChild<QLineEdit*>("apiAddressField");
        QCOMPARE(field->text(), f.backend.baseUrl());
        QCOMPARE(field->accessibleName(), QStringLiteral("API 根地址"));
        auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
        auto* save = dialog->findChild<QPushButton*>("saveButton");
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QCOMPARE(save->text(), QStringLiteral("保存"));
        // A property that was never set reads as false, so this also fails if the button lacks it.
        QVERIFY(save->property("filled").toBool());
        // Both positions are mapped into the dialog's coordinates, since the buttons may have
        // different parents. Cancel's right edge must not pass save's left edge; polling gives the
        // layout time to settle.
        QTRY_VERIFY(cancel->mapTo(dialog, QPoint()).x() + cancel->width() <=
                    save->mapTo(dialog, QPoint()).x());
        // Typing and cancelling changes nothing.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("http://127.0.0.1:9000"));
        QVERIFY(click(cancel));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(f.state->_apiRoot->text(), f.backend.baseUrl());
        QVERIFY(savedAddress(f.platform).isEmpty());
    }

    // A click on the window outside the dialog closes it like "取消".
    void aClickOutsideCancels() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        LaunchAddress launch(backend.baseUrl());
        HomePage page;
        page.resize(900, 700);
        page.show();
        // The dialog is opened only after start-up has ended, so the address compared below is the
        // settled one.
        QTRY_VERIFY_WITH_TIMEOUT(!page.state()->_booting, 10000);
        auto* dialog = openDialog(*page.state());
        QVERIFY(dialog);
        auto* field = dialog->findChild<QLineEdit*>("apiAddressField");
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("http://127.0.0.1:9000"));
        // What lies under a click on the window beside the dialog.
        QWidget* outside = page.childAt(8, 8);
        QVERIFY(outside);
        // The point is given in page coordinates, while the click needs those of the child found
        // there.
        QVERIFY(click(outside, outside->mapFrom(&page, QPoint(8, 8))));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(page.state()->_apiRoot->text(), backend.baseUrl());
        QVERIFY(savedAddress(platform).isEmpty());
        // Closing must also remove the widget that covers the window, or it would go on catching
        // clicks. Its removal may come slightly after the dialog is hidden, hence the polling.
        QTRY_VERIFY(!page.findChild<QWidget*>("dialogOutside"));
    }

    // Each row runs the test below once with a fresh fixture. The last row has a host and port but
    // no scheme, so it is refused for a different reason than the other three.
    void refusesAddressesWithPathQueryOrFragment_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("path") << "http://127.0.0.1:9000/api";
        QTest::newRow("query") << "http://127.0.0.1:9000?x=1";
        QTest::newRow("fragment") << "http://127.0.0.1:9000#a";
        QTest::newRow("no scheme") << "127.0.0.1:9000";
    }
    void refusesAddressesWithPathQueryOrFragment() {
        QFETCH(QString, address);
        StateFixture f;
        QVERIFY(f.startState());
        QString notice;
        connect(f.state.get(), &HomePageState::noticeRequested, this,
                [&](const QString& text, int ms) {
                    // Stored before the comparison, because a failed QCOMPARE returns from the
                    // lambda and would leave the notice empty.
                    notice = text;
                    QCOMPARE(ms, 4000);
                });
        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        save(dialog, address);
        QTRY_COMPARE(notice,
                     QStringLiteral("请输入不含路径、查询参数的 http:// 或 https:// 服务地址"));
        QVERIFY(dialog->isVisible());
        QVERIFY(savedAddress(f.platform).isEmpty());
        QCOMPARE(f.state->_apiRoot->text(), f.backend.baseUrl());
        // The refused dialog is still open. Closing it keeps the next row's openDialog from
        // finding this one.
        dialog->reject();
    }

    void savingTheSameAddressLogsOutChecksAndRestores() {
        StateFixture f;
        f.backend.on("POST", "/api/logout", Reply::empty(204));
        f.backend.on(
            "GET", "/api/me",
            Reply::json(QJsonObject{{"id", 7}, {"role", "customer"}, {"username", "demo"}}));
        QVERIFY(f.startState());
        // A session is running and the store holds its token for this server.
        const QString scope = f.state->_sessionScope();
        f.platform.credentials->entries.insert(sessionEntryKey(scope), "tok-old");
        f.state->_token = QStringLiteral("tok-old");
        f.state->_user = QJsonObject{{"id", 7}, {"role", "customer"}};
        f.state->_password->setText("secret");
        // A request of the old session is still on its way when the address is saved.
        f.backend.on("GET", "/api/orders",
                     Reply::json(QJsonObject{{"items", QJsonArray()}}).after(400));
        auto inFlight = std::make_shared<std::exception_ptr>();
        auto inFlightDone = std::make_shared<bool>(false);
        // The lambda captures nothing and takes all it needs as parameters. Those are copied into
        // the coroutine's frame, whereas captures would die with the temporary lambda while the
        // request is still waiting. The flag is set on success and failure alike; the error stays
        // null on success.
        [](QCoro::Task<QJsonValue> task, std::shared_ptr<std::exception_ptr> error,
           std::shared_ptr<bool> done) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                *error = std::current_exception();
            }
            *done = true;
        }(f.state->_request(QStringLiteral("/orders")), inFlight, inFlightDone);
        // The request must have reached the server before the save, or it would not be in flight.
        // Clearing the record afterwards lets the logout be the first entry in the sequence
        // checked below.
        QTRY_COMPARE(f.backend.countOf("/api/orders"), 1);
        f.backend.clearRequests();

        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        // The two added slashes are dropped on saving: the base address followed by "//" is stored
        // as the plain base address, so this counts as the same server.
        save(dialog, f.backend.baseUrl() + "//");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(savedAddress(f.platform), f.backend.baseUrl());
        QCOMPARE(f.state->_apiRoot->text(), f.backend.baseUrl());
        QVERIFY(f.state->_password->text().isEmpty());
        // Once the health check has arrived, a logout sent before it is already recorded, so the
        // order can be checked without further waiting.
        QTRY_VERIFY(f.backend.countOf("/api/health") >= 1);
        QCOMPARE(f.backend.requestsTo("/api/logout").value(0).header("authorization"),
                 QByteArray("Bearer tok-old"));
        const auto sequence = f.backend.requests();
        QVERIFY(!sequence.isEmpty());
        QCOMPARE(sequence.first().path, QStringLiteral("/api/logout"));
        // The logout ended the session on this server: nothing is left to restore.
        QVERIFY(!f.platform.credentials->entries.contains(sessionEntryKey(scope)));
        QVERIFY(!f.state->_token);
        QTRY_VERIFY(*inFlightDone);
        // The old request ends with the superseded error even though its server would still have
        // answered it with an empty list.
        QVERIFY(isSuperseded(*inFlight));
    }

    void savingAnotherAddressRestoresTheSessionStoredForIt() {
        StateFixture f;
        QVERIFY(f.startState());
        TestBackend other;
        QVERIFY(other.start());
        other.serveHealth(16);
        // Answers by token: anything but "Bearer tok-other" gets 401. The user "ops" can therefore
        // only come from a request that carried the stored token.
        other.on("GET", "/api/me", [](const RecordedRequest& request) {
            if (request.header("authorization") != "Bearer tok-other")
                return Reply::error(401, QStringLiteral("登录已失效"));
            return Reply::json(QJsonObject{{"id", 3}, {"role", "admin"}, {"username", "ops"}});
        });
        // A session kept for the other server by an earlier run; none for this one.
        f.platform.credentials->entries.insert(
            sessionEntryKey(sessionScope(other.baseUrl(), launchApiBaseFromEnvironment())),
            "tok-other");

        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        save(dialog, other.baseUrl());
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(f.state->_token, std::optional<QString>(QStringLiteral("tok-other")));
        QCOMPARE(f.state->_user->value("username").toString(), QStringLiteral("ops"));
        QCOMPARE(f.state->_connectionStatus, QStringLiteral("已连接"));
        QCOMPARE(savedAddress(f.platform), other.baseUrl());
        // No session on the old server, so nothing to tell it.
        QCOMPARE(f.backend.countOf("/api/logout"), 0);
        // The new server is checked, then its documents load, then the stored session.
        QStringList order;
        // Repeats in a row are folded into one, so health, health, documents, me becomes health,
        // documents, me. The check then depends on the order of the steps and not on how often a
        // step asks.
        for (const RecordedRequest& request : other.requests())
            if (order.isEmpty() || order.last() != request.path)
                order << request.path;
        QCOMPARE(order.mid(0, 3), QStringList({"/api/health", "/api/legal/documents", "/api/me"}));
        QCOMPARE(other.requestsTo("/api/me").value(0).header("authorization"),
                 QByteArray("Bearer tok-other"));
    }

    void closingTheDialogDuringTheLogoutStopsTheSwitch() {
        StateFixture f;
        // The answer is held back for 400 ms, which leaves time to press Escape while the logout
        // is pending.
        f.backend.on("POST", "/api/logout", Reply::empty(204).after(400));
        QVERIFY(f.startState());
        f.state->_token = QStringLiteral("tok-live");
        f.state->_user = QJsonObject{{"id", 7}, {"role", "customer"}};
        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        save(dialog, QStringLiteral("http://127.0.0.1:9000"));
        // The user leaves with Escape while the old server is told of the logout.
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        // The count is taken before the wait and compared after it. The 600 ms outlast the 400 ms
        // delay, so a switch resumed by the logout's answer would show up as an additional health
        // check.
        const int checks = f.backend.countOf("/api/health");
        QTest::qWait(600); // the logout's answer arrives meanwhile
        // The address was saved and the session ended, but the switch itself did not run.
        QCOMPARE(savedAddress(f.platform), QStringLiteral("http://127.0.0.1:9000"));
        QVERIFY(!f.state->_token);
        QCOMPARE(f.state->_apiRoot->text(), f.backend.baseUrl());
        QCOMPARE(f.backend.countOf("/api/health"), checks);
    }

    void unwritablePreferencesKeepTheSession() {
        StateFixture f;
        f.backend.on("POST", "/api/logout", Reply::empty(204));
        QVERIFY(f.startState());
        f.state->_token = QStringLiteral("tok-live");
        f.state->_user = QJsonObject{{"id", 7}, {"role", "customer"}};
        // A folder where the settings file should be: the store cannot be written.
        QVERIFY(QDir().mkpath(f.platform.settingsPath()));
        QString notice;
        connect(f.state.get(), &HomePageState::noticeRequested, this,
                [&](const QString& text, int) { notice = text; });
        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        save(dialog, QStringLiteral("http://127.0.0.1:9000"));
        QTRY_COMPARE(notice, QStringLiteral("无法保存本地设置，请检查磁盘权限。"));
        // Nothing changed: the dialog stays open and usable, the session goes on.
        QVERIFY(dialog->isVisible());
        // Polled, because the button may become usable again a little after the notice is raised.
        QTRY_VERIFY(dialog->findChild<QPushButton*>("saveButton")->isEnabled());
        QCOMPARE(f.state->_apiRoot->text(), f.backend.baseUrl());
        QCOMPARE(f.state->_token, std::optional<QString>(QStringLiteral("tok-live")));
        // The settings are written before the logout is sent, so a failed write must leave the old
        // server untold and the token in place.
        QCOMPARE(f.backend.countOf("/api/logout"), 0);
        dialog->reject();
    }

    void unreachableNewServerStillClosesTheDialog() {
        StateFixture f;
        QVERIFY(f.startState());
        auto* dialog = openDialog(*f.state);
        QVERIFY(dialog);
        // Port 1 on the loopback address stands for a server that does not answer.
        save(dialog, QStringLiteral("http://127.0.0.1:1"));
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(f.state->_connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));
        // The failed check does not undo the switch: the new address stays in use and the status
        // line reports the failure.
        QCOMPARE(f.state->_apiRoot->text(), QStringLiteral("http://127.0.0.1:1"));
    }
};

// The class with Q_OBJECT is defined in this source, so its moc output has to be included after
// it.
QTEST_MAIN(ServerSettingsTest)
#include "server_settings_test.moc"
