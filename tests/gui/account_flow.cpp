// A new customer's whole account life against the development backend, driven like a user:
// register with the code the backend "mails", log out, recover the password, log in with it,
// change it, choose a background that survives a restart, end another device's session, and
// deactivate the account (a wrong password first, which keeps the user in).
#include "gui_driver.h"
#include "look/appearance.h"
#include "platform/platform.h"
#include "shell/app_entry.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>

using namespace yvn;
using yvn::test::click;
using yvn::test::visibleChild;

namespace {

const QString kAccount = QStringLiteral("new.customer_01");
const QString kEmail = QStringLiteral("new.customer@example.com");
const QString kFirstPassword = QStringLiteral("Fresh-Customer-2026");
const QString kResetPassword = QStringLiteral("Reset-Customer-2026");
const QString kChangedPassword = QStringLiteral("Changed-Customer-2026");

QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

QDialog* shownDialog(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    }
    return nullptr;
}

void type(QWidget* parent, const QString& name, const QString& text) {
    auto* edit = visibleChild<QLineEdit>(parent, name);
    QVERIFY2(edit, qPrintable(name));
    edit->selectAll();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
        return;
    }
    // Chinese text arrives committed by the input method.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

void press(QWidget* parent, const QString& name) {
    QAbstractButton* button = nullptr;
    QTRY_VERIFY2((button = visibleChild<QAbstractButton>(parent, name)) && button->isEnabled(),
                 qPrintable(name));
    QVERIFY2(click(button), qPrintable(name));
}

void tick(QWidget* parent, const QString& name) {
    auto* box = visibleChild<QCheckBox>(parent, name);
    QVERIFY2(box, qPrintable(name));
    QVERIFY(click(box, QPoint(4, box->height() / 2)));
    QTRY_VERIFY(box->isChecked());
}

std::unique_ptr<YorvaneApp> launch() {
    std::unique_ptr<YorvaneApp> app(static_cast<YorvaneApp*>(createRootView()));
    app->resize(1200, 860);
    app->show();
    return app;
}

} // namespace

class AccountFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<YorvaneApp> m_app;
    HomePageState& state() { return *m_app->homePage()->state(); }
    // Every notice shown, in order: a notice lasts a few seconds and the next one replaces
    // it, so the flow looks it up in the record rather than on the screen.
    QStringList m_notices;
    void launchApp() {
        m_app = launch();
        m_notices.clear();
        connect(m_app->homePage()->state(), &HomePageState::noticeRequested, this,
                [this](const QString& text, int) { m_notices << text; });
    }
    bool noticed(const QString& text) const { return m_notices.contains(text); }
    // The account page's settings module, as a user reaches it.
    void openSettings() {
        press(m_app.get(), QStringLiteral("navAccount"));
        QWidget* page = nullptr;
        QTRY_VERIFY((page = visibleChild(m_app.get(), QStringLiteral("profilePage"))));
        press(page, QStringLiteral("moduleMenuEntry_1"));
        QTRY_VERIFY(visibleChild(page, QStringLiteral("settingsModule")));
    }

    // Fills the registration or recovery dialog up to the code, which the backend "mails".
    void requestCode(QDialog* dialog, dev::test::TestServer& server, const QString& purpose) {
        type(dialog, QStringLiteral("accessAccountEdit"), kAccount);
        type(dialog, QStringLiteral("identityEdit"), kEmail);
        press(dialog, QStringLiteral("requestCodeButton"));
        // The same neutral text whether or not the backend sent a code.
        QTRY_COMPARE(dialog->findChild<QLabel*>(QStringLiteral("accessStatus"))->text(),
                     purpose == QLatin1String("register")
                         ? QStringLiteral("如该邮箱可注册，验证码已发送，10分钟内有效。"
                                          "请查看收件箱或垃圾邮件。")
                         : QStringLiteral("如账号与邮箱匹配，验证码已发送，10分钟内有效。"
                                          "请查看收件箱或垃圾邮件。"));
        // The test clock stands still, so the wait shows its first second.
        QCOMPARE(visibleChild<QPushButton>(dialog, QStringLiteral("requestCodeButton"))->text(),
                 QStringLiteral("60s"));
        const QString code = server.lastCode(kEmail, purpose);
        QVERIFY(!code.isEmpty());
        type(dialog, QStringLiteral("codeEdit"), code);
    }

private slots:
    void initTestCase() {
        QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver.*.info=false"));
    }

    void registerRecoverManageAndDeactivate() {
        dev::test::TestServer server;
        QVERIFY(server.start());
        test::TestPlatform platform;
        test::LaunchAddress address(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));

        launchApp();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*m_app), QStringLiteral("loginPage"), 15000);

        // Registration: the new customer is logged in at once.
        press(m_app.get(), QStringLiteral("registerButton"));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("accountAccessDialog"))));
        type(dialog, QStringLiteral("displayNameEdit"), QStringLiteral("新客户"));
        tick(dialog, QStringLiteral("registration-terms"));
        tick(dialog, QStringLiteral("registration-privacy"));
        requestCode(dialog, server, QStringLiteral("register"));
        type(dialog, QStringLiteral("accessPasswordEdit"), kFirstPassword);
        type(dialog, QStringLiteral("accessConfirmEdit"), kFirstPassword);
        press(dialog, QStringLiteral("submitAccessButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*m_app), QStringLiteral("pageFrame"), 15000);
        QVERIFY(state()._token);
        QCOMPARE(state()._user->value("username").toString(), kAccount);
        QCOMPARE(state()._user->value("display_name").toString(), QStringLiteral("新客户"));
        QTRY_VERIFY(!state()._loggingIn);
        QVERIFY(!state()._services.isEmpty());

        // Log out from the settings, then recover the password from the login page.
        openSettings();
        press(m_app.get(), QStringLiteral("settingsLogoutButton"));
        QTRY_COMPARE(shownPage(*m_app), QStringLiteral("loginPage"));
        press(m_app.get(), QStringLiteral("forgotPasswordButton"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("accountAccessDialog"))));
        QCOMPARE(visibleChild<QLabel>(dialog, QStringLiteral("accessTitle"))->text(),
                 QStringLiteral("找回密码"));
        requestCode(dialog, server, QStringLiteral("password_reset"));
        type(dialog, QStringLiteral("accessPasswordEdit"), kResetPassword);
        type(dialog, QStringLiteral("accessConfirmEdit"), kResetPassword);
        press(dialog, QStringLiteral("submitAccessButton"));
        QTRY_VERIFY(noticed(QStringLiteral("如账号与邮箱匹配，密码已更新，请重新登录。")));
        QVERIFY(!shownDialog(QStringLiteral("accountAccessDialog")));

        tick(m_app.get(), QStringLiteral("login-terms"));
        tick(m_app.get(), QStringLiteral("login-privacy"));
        type(m_app.get(), QStringLiteral("usernameEdit"), kAccount);
        type(m_app.get(), QStringLiteral("passwordEdit"), kResetPassword);
        press(m_app.get(), QStringLiteral("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*m_app), QStringLiteral("pageFrame"), 15000);
        // The login ends on the home page once its lists have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!state()._loggingIn, 15000);

        // Change the password from the settings.
        openSettings();
        press(m_app.get(), QStringLiteral("changePasswordRow"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("changePasswordDialog"))));
        type(dialog, QStringLiteral("currentPasswordEdit"), kResetPassword);
        type(dialog, QStringLiteral("newPasswordEdit"), kChangedPassword);
        type(dialog, QStringLiteral("confirmPasswordEdit"), kChangedPassword);
        press(dialog, QStringLiteral("updatePasswordButton"));
        QTRY_VERIFY(noticed(QStringLiteral("密码已更新")));
        QVERIFY(!shownDialog(QStringLiteral("changePasswordDialog")));
        QVERIFY(state()._token);
        // A second device logs in with the new password.
        const QString otherDevice = server.login(kAccount, kChangedPassword);
        QVERIFY(!otherDevice.isEmpty());

        // A background colour that outlives the program.
        press(m_app.get(), QStringLiteral("backgroundChip_green"));
        QTRY_COMPARE(m_app->background(), QColor(0xEF, 0xF7, 0xF1));
        QCoro::waitFor(appAppearance().pendingSave());
        m_app.reset();
        launchApp();
        QTRY_VERIFY_WITH_TIMEOUT(!state()._booting, 15000);
        // The page follows the state in the next turn of the event loop.
        QTRY_COMPARE(shownPage(*m_app), QStringLiteral("pageFrame"));
        QCOMPARE(m_app->background(), QColor(0xEF, 0xF7, 0xF1));
        QCOMPARE(QCoro::waitFor(Platform::instance().prefs().read("yvn_background")),
                 std::optional<QString>("green"));

        // The devices: this one cannot be revoked; the other one can, and its token dies.
        openSettings();
        press(m_app.get(), QStringLiteral("sessionsRow"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("sessionsDialog"))));
        QList<QFrame*> rows = dialog->findChildren<QFrame*>(QStringLiteral("accountListRow"));
        QCOMPARE(rows.size(), 2);
        QFrame* other = nullptr;
        for (QFrame* row : rows) {
            const bool current = row->findChild<QLabel*>(QStringLiteral("rowTitle"))
                                     ->text()
                                     .endsWith(QStringLiteral(" · 当前设备"));
            QCOMPARE(row->findChild<QWidget*>(QStringLiteral("revokeSessionButton")) != nullptr,
                     !current);
            if (!current)
                other = row;
        }
        QVERIFY(other);
        press(other, QStringLiteral("revokeSessionButton"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("sessionsDialog"))) &&
                    dialog->findChildren<QFrame*>(QStringLiteral("accountListRow")).size() == 1);
        QCOMPARE(server.api().get(QStringLiteral("/me"), otherDevice).status, 401);
        press(dialog, QStringLiteral("closeButton"));
        QTRY_VERIFY(!shownDialog(QStringLiteral("sessionsDialog")));

        // Deactivation: a wrong password keeps the user in; the right one ends the account.
        press(m_app.get(), QStringLiteral("deactivateRow"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("deactivateDialog"))));
        type(dialog, QStringLiteral("deactivatePasswordEdit"), QStringLiteral("not-my-password"));
        press(dialog, QStringLiteral("deactivateConfirmButton"));
        QTRY_VERIFY(noticed(QStringLiteral("密码不正确，账号未停用。")));
        QVERIFY(shownDialog(QStringLiteral("deactivateDialog")));
        QCOMPARE(shownPage(*m_app), QStringLiteral("pageFrame"));
        QVERIFY(state()._token);
        type(dialog, QStringLiteral("deactivatePasswordEdit"), kChangedPassword);
        press(dialog, QStringLiteral("deactivateConfirmButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*m_app), QStringLiteral("loginPage"), 15000);
        QVERIFY(!state()._token);
        QVERIFY(server.login(kAccount, kChangedPassword).isEmpty());
        m_app.reset();
    }
};

QTEST_MAIN(AccountFlow)
#include "account_flow.moc"
