// A user logs in to the development backend, finds the session again after restarting the
// program, and logs out; the token lives in the system's secure store meanwhile.
#include "gui_driver.h"
#include "local_dev_server.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "state/session_store.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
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

} // namespace

class LoginFlow : public QObject {
    Q_OBJECT
private slots:
    void logInRestartAndLogOut() {
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");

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

        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = app->findChild<QCheckBox*>(name);
            QVERIFY2(box, name);
            QVERIFY(click(box, QPoint(4, box->height() / 2)));
        }
        QTest::keyClicks(app->findChild<QLineEdit*>("usernameEdit"), "demo_customer");
        QTest::keyClicks(app->findChild<QLineEdit*>("passwordEdit"), "Yorvane-Demo-2025");
        auto* login = app->findChild<QPushButton*>("loginButton");
        QTRY_VERIFY(login->isEnabled());
        QVERIFY(click(login));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("pageFrame"), 15000);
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

QTEST_MAIN(LoginFlow)
#include "login_flow.moc"
