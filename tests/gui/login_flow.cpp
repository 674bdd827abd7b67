// A user logs in to the development backend, finds the session again after restarting the
// program, and logs out; the token lives in the system's secure store meanwhile. A start with
// nothing stored does without the store's client until the first login needs it.
#include "gui_driver.h"
#include "loaded_libraries.h"
#include "local_dev_server.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "platform/settings_preferences.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "state/session_store.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

std::unique_ptr<YorvaneApp> launch() {
    auto app = std::make_unique<YorvaneApp>();
    app->resize(1200, 860);
    app->show();
    return app;
}

// What the secure store holds for the launcher's scope, read as the program reads it.
std::optional<QString> storedToken(CredentialStore& store) {
    auto outcome = std::make_shared<std::optional<std::optional<QString>>>();
    [](CredentialStore& s,
       std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
        *out = co_await s.read(sessionEntryKey(QStringLiteral("local-launcher")));
    }(store, outcome);
    if (!QTest::qWaitFor([outcome] { return outcome->has_value(); }, 10000))
        return QStringLiteral("<store did not answer>");
    return **outcome;
}

const char* kEarlierStartSettings = "YVN_EARLIER_START_SETTINGS";
const char* kEarlierStartService = "YVN_EARLIER_START_SERVICE";

// Fills in the login page as a user does and logs in as the demo customer.
bool logInAsCustomer(YorvaneApp& app) {
    for (const char* name : {"login-terms", "login-privacy"}) {
        auto* box = app.findChild<QCheckBox*>(name);
        if (!box || (!box->isChecked() && !click(box, QPoint(4, box->height() / 2))))
            return false;
    }
    QTest::keyClicks(app.findChild<QLineEdit*>("usernameEdit"), "demo_customer");
    QTest::keyClicks(app.findChild<QLineEdit*>("passwordEdit"), "Yorvane-Demo-2025");
    auto* login = app.findChild<QPushButton*>("loginButton");
    return QTest::qWaitFor([login] { return login->isEnabled(); }) && click(login) &&
           QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("pageFrame"); }, 15000);
}

// An earlier start of the program, in a process of its own with the given settings file and
// secure store: it shows the login page and ends.
int runEarlierStart() {
    auto& platform = Platform::instance();
    platform.reset();
    platform.preferences =
        std::make_shared<SettingsPreferences>(qEnvironmentVariable(kEarlierStartSettings));
    platform.credentialStore =
        std::make_shared<KeychainCredentialStore>(qEnvironmentVariable(kEarlierStartService));
    auto app = launch();
    const bool shown =
        QTest::qWaitFor([&] { return shownPage(*app) == QStringLiteral("loginPage"); }, 30000);
    app.reset();
    platform.release();
    return shown ? 0 : 1;
}

} // namespace

class LoginFlow : public QObject {
    Q_OBJECT
private slots:
    // First in this process, which has not opened the secure store yet: with nothing stored,
    // the login page and a guest's home page come without the store's client (libsecret with
    // GIO on Linux); the first login loads it and keeps its token, found on the next start.
    void startWithNothingStoredOpensTheStoreAtLogin() {
#if !defined(Q_OS_LINUX)
        QSKIP("the client of the Secret Service is what a Linux start would load");
#endif
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        const QString client = QStringLiteral("libsecret-1");
        QVERIFY(!libraryLoaded(client));

        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        TestPlatform platform;
        const QString service =
            QStringLiteral("yvn-first-login-%1").arg(QCoreApplication::applicationPid());
        LaunchAddress address(server.baseUrl());
        QProcess earlier;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kEarlierStartSettings), platform.settingsPath());
        environment.insert(QString::fromLatin1(kEarlierStartService), service);
        earlier.setProcessEnvironment(environment);
        earlier.setProcessChannelMode(QProcess::ForwardedChannels);
        earlier.start(QCoreApplication::applicationFilePath(), {});
        // Served by this process's own backend meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(earlier.state(), QProcess::NotRunning, 120000);
        QCOMPARE(earlier.exitStatus(), QProcess::NormalExit);
        QCOMPARE(earlier.exitCode(), 0);

        auto keychain = std::make_shared<KeychainCredentialStore>(service);
        Platform::instance().credentialStore = keychain;
        auto app = launch();
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("loginPage"), 15000);
        QVERIFY(!libraryLoaded(client));
        auto* guest = app->findChild<QPushButton*>("guestButton");
        QVERIFY(guest);
        QVERIFY(click(guest));
        QTRY_COMPARE(shownPage(*app), QStringLiteral("pageFrame"));
        QVERIFY(app->homePage()->state()->_guestBrowsing);
        QVERIFY(!libraryLoaded(client));

        QToolButton* toLogin = nullptr;
        QTRY_VERIFY((toLogin = app->findChild<QToolButton*>("titleLoginButton")) &&
                    toLogin->isVisible());
        QVERIFY(click(toLogin));
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(logInAsCustomer(*app));
        const QString token = app->homePage()->state()->_token.value_or(QString());
        QVERIFY(!token.isEmpty());
        QVERIFY(libraryLoaded(client));
        QTRY_COMPARE(storedToken(*keychain), std::optional<QString>(token));

        app.reset();
        app = launch();
        QTRY_VERIFY_WITH_TIMEOUT(!app->homePage()->state()->_booting, 15000);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("pageFrame"));
        QCOMPARE(app->homePage()->state()->_token, std::optional<QString>(token));
        app.reset();
        QCoro::waitFor(keychain->remove(sessionEntryKey(QStringLiteral("local-launcher"))));
    }

    void logInRestartAndLogOut() {
#if !defined(Q_OS_WIN) // Windows' credential store needs no session bus
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
#endif

        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        TestPlatform platform;
        // The real secure store, under a service name of this run only.
        auto keychain = std::make_shared<KeychainCredentialStore>(
            QStringLiteral("yvn-login-flow-%1").arg(QCoreApplication::applicationPid()));
        Platform::instance().credentialStore = keychain;
        LaunchAddress address(server.baseUrl());

        // First start: the login page.
        auto app = launch();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("loginPage"), 15000);
        HomePageState* state = app->homePage()->state();
        QVERIFY(!state->_token);

        QVERIFY(logInAsCustomer(*app));
        QCOMPARE(state->_user->value("username").toString(), QStringLiteral("demo_customer"));
        const QString token = state->_token.value_or(QString());
        QVERIFY(!token.isEmpty());
        QTRY_COMPARE(storedToken(*keychain), std::optional<QString>(token));

        // Restart: the stored session comes back without the login page.
        app.reset();
        app = launch();
        state = app->homePage()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state->_booting, 15000);
        // The views follow the state on the next turn of the event loop.
        QTRY_COMPARE(shownPage(*app), QStringLiteral("pageFrame"));
        QCOMPARE(state->_token, std::optional<QString>(token));
        QCOMPARE(state->_user->value("username").toString(), QStringLiteral("demo_customer"));

        // Log out from the personal page: the login page returns and the secure store
        // forgets the token.
        QAbstractButton* mine = nullptr;
        for (auto* button : app->findChildren<QAbstractButton*>("navAccount"))
            if (button->isVisible())
                mine = button;
        QVERIFY(mine);
        QVERIFY(click(mine));
        // The user card sits in the settings module of the personal page.
        QAbstractButton* settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (settings = app->findChild<QAbstractButton*>("moduleMenuEntry_1")) &&
                settings->isVisible(),
            15000);
        QVERIFY(click(settings));
        QAbstractButton* logout = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((logout = app->findChild<QAbstractButton*>("logoutButton")) &&
                                     logout->isVisible(),
                                 15000);
        QCOMPARE(logout->accessibleName(), QStringLiteral("退出登录"));
        QVERIFY(click(logout));
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QTRY_COMPARE(storedToken(*keychain), std::optional<QString>());

        // A new start finds nothing to restore.
        app.reset();
        app = launch();
        state = app->homePage()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state->_booting, 15000);
        // The page follows the state in the next turn of the event loop.
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(!state->_token);
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(kEarlierStartSettings))
        return runEarlierStart();
    LoginFlow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "login_flow.moc"
