/*
 * Checks how a HomePageState comes to life and how it is taken down, alone or inside a HomePage.
 * Constructing the state begins start-up, which goes on in the event loop until _booting turns
 * false, so the platform, backend and launch address must be prepared first. Start-up settles the
 * address and city, checks the server and loads the legal documents; the page shows its loading
 * screen meanwhile. The disposal tests delete the state by hand and watch its timers and socket
 * through guarded pointers.
 */
#include "backend/api_config.h"
#include "shell/home_page.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QDir>
#include <QStackedWidget>
#include <QTest>
#include <QWebSocket>

using namespace yvn;
using namespace yvn::test;

// One object runs all the slots, so whatever a test needs is kept in its locals and goes away with
// them.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void stateStartsFromItsInitialValues() {
        TestPlatform platform;
        LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
        HomePageState state;
        // Before the first turn of the event loop: start-up has only just begun.
        QVERIFY(state._booting);
        for (TextController* holder :
             {state._username, state._password, state._message, state._search})
            QVERIFY(holder && holder->text().isEmpty());
        QVERIFY(state._pollTimer && state._pollTimer->isActive());
        QCOMPARE(state._pollTimer->interval(), 5000);
        QVERIFY(!state._pollTimer->isSingleShot());
        QVERIFY(!state._reconnectTimer && !state._realtimeConnectTimer && !state._realtimeSocket);
        QVERIFY(state._sessionStore);
        QCOMPARE(state._accountType, QStringLiteral("customer"));
        QCOMPARE(state._connectionStatus, QStringLiteral("未连接"));
        QCOMPARE(state._region, QStringLiteral("全国"));
        QCOMPARE(state._ordersPage, 1);
        QCOMPARE(state._quotesRevision->value(), 0);
        QVERIFY(!state._token && !state._user && !state._activeConversation);
        QVERIFY(!state._checkedApiBase && !state._schemaVersion && !state._serverCheckedAt);
        QVERIFY(!state._serverReachable);
        QCOMPARE(state._sessionGeneration, 0);
    }

    void loadingScreenStaysUntilStartupEnds() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        // Holding the health answer for 500 ms keeps start-up unfinished while the screen is
        // examined.
        backend.on("GET", "/api/health",
                   Reply::json(QJsonObject{{"ok", true}, {"schema_version", 16}}).after(500));
        LaunchAddress launch(backend.baseUrl());
        HomePage page;
        page.resize(1000, 700);
        page.show();
        auto* stack = page.findChild<QStackedWidget*>();
        QVERIFY(stack);
        QTRY_COMPARE(backend.countOf("/api/health"), 1);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("loadingScreen"));
        // A token that appears before the sequence ends changes nothing on screen.
        page.state()->_token = QStringLiteral("early");
        page.state()->_scheduleRefresh();
        // The 100 ms give a wrongly triggered refresh time to change the screen, yet stay well
        // within the 500 ms delay.
        QTest::qWait(100);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("loadingScreen"));
        QTRY_VERIFY(!page.state()->_booting);
        // Copied as soon as start-up is seen to end, before the next wait lets further requests
        // in.
        const auto startup = backend.requests();
        QTRY_VERIFY(stack->currentWidget()->objectName() != QStringLiteral("loadingScreen"));

        // Without a stored session: the health check, then the legal documents, which
        // check the server once more first; all unauthenticated, with the JSON content type.
        QStringList sequence;
        for (const RecordedRequest& request : startup) {
            sequence << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
            QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
            QVERIFY(request.header("authorization").isEmpty());
        }
        // Repeats are kept here: the second health check belongs to the documents step, so the
        // exact sequence has three entries.
        QCOMPARE(sequence.join(", "),
                 QString("GET /api/health, GET /api/health, GET /api/legal/documents"));
        QCOMPARE(page.state()->_apiRoot->text(), backend.baseUrl());
    }

    void savedAddressAndCityApplyAtStart() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        // Both preferences are stored before the state exists, because start-up reads them. The
        // three trailing slashes must be gone from the address in use, which shows that a saved
        // address is normalized on reading too.
        platform.presetPreference("yvn_api_base_url", backend.baseUrl() + "///");
        platform.presetPreference("yvn_city", "随州");
        HomePageState state;
        QTRY_VERIFY(!state._booting);
        QCOMPARE(state._apiRoot->text(), backend.baseUrl());
        QCOMPARE(state._region, QStringLiteral("随州"));
        QCOMPARE(state._connectionStatus, QStringLiteral("已连接"));
    }

    void unreachableServerStillEndsStartup() {
        TestPlatform platform;
        LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
        HomePageState state;
        // The limit is raised to 10 seconds because a failing connection may take longer than the
        // usual polling time.
        QTRY_VERIFY_WITH_TIMEOUT(!state._booting, 10000);
        QCOMPARE(state._connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));
    }

    void disposalStopsTimers() {
        TestPlatform platform;
        LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
        auto* state = new HomePageState;
        // This timer is a child of the state, so it goes with its parent. The next test covers
        // timers that have no parent.
        state->_reconnectTimer = new QTimer(state);
        state->_reconnectTimer->start(10);
        // The guards are taken while the state is alive, since its members cannot be read after
        // the deletion. A QPointer turns null when its object is destroyed.
        QPointer<QTimer> poll = state->_pollTimer;
        QPointer<QTimer> reconnect = state->_reconnectTimer;
        delete state;
        QVERIFY(!poll);
        QVERIFY(!reconnect);
    }

    void disposalCancelsPendingReconnectAndClosesTheChannel() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        LaunchAddress launch(backend.baseUrl());
        auto* state = new HomePageState;
        QTRY_VERIFY(!state->_booting);
        // A connect attempt under its time limit and a reconnect waiting, on timers that
        // nothing but the state itself would ever stop, and an open channel.
        auto* connectLimit = new QTimer;
        auto* reconnect = new QTimer;
        connectLimit->start(std::chrono::seconds(10));
        reconnect->start(std::chrono::seconds(1));
        state->_realtimeConnectTimer = connectLimit;
        state->_reconnectTimer = reconnect;
        auto* socket = new QWebSocket;
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(backend.port())));
        // The server must count the channel as open first; otherwise the final count of zero would
        // prove nothing about closing it.
        QTRY_COMPARE(backend.openWebSockets(), 1);
        state->_realtimeSocket = socket;
        const QPointer<QTimer> connectGuard(connectLimit);
        const QPointer<QTimer> reconnectGuard(reconnect);
        const QPointer<QWebSocket> socketGuard(socket);
        delete state;
        QVERIFY(!connectGuard);
        QVERIFY(!reconnectGuard);
        QVERIFY(!socketGuard);
        // Polled, as the server learns of the closing through the event loop after the state is
        // gone.
        QTRY_COMPARE(backend.openWebSockets(), 0);
    }

    void firstFrameShowsTheResolvedBuiltInAddress() {
        TestPlatform platform;
        // With the variable unset, the state has no launch address and must fall back on the
        // built-in one.
        qunsetenv("YVN_LAUNCH_API_BASE_URL");
        const QString production = normalizeApiBaseUrl(builtInProductionApiBase());
        // Repeats the expected choice: the built-in address if it is valid once normalized,
        // otherwise port 8000 on the loopback address.
        const QString expected =
            isValidApiBaseUrl(production) ? production : QStringLiteral("http://127.0.0.1:8000");
        HomePage page;
        QCOMPARE(page.state()->_apiRoot->text(), expected);
        QVERIFY(page.state()->_booting);
        auto* stack = page.findChild<QStackedWidget*>();
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("loadingScreen"));
        // Nothing saved: the saved-address step of start-up keeps the same address.
        QTRY_VERIFY(page.state()->_checkedApiBase.has_value());
        QCOMPARE(page.state()->_apiRoot->text(), expected);
    }

    void unreadablePreferencesCountAsNothingSaved() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        // A folder where the settings file should be: every read of the store fails.
        QVERIFY(QDir().mkpath(platform.settingsPath()));
        LaunchAddress launch(backend.baseUrl());
        HomePageState state;
        QTRY_VERIFY(!state._booting);
        // The launch address takes the place of the unreadable saved one, the city keeps its
        // default, and start-up still ends connected.
        QCOMPARE(state._apiRoot->text(), backend.baseUrl());
        QCOMPARE(state._region, QStringLiteral("全国"));
        QCOMPARE(state._connectionStatus, QStringLiteral("已连接"));
    }
};

// Supplies the QApplication that the page's widgets need and the event loop that the polling
// checks turn.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
