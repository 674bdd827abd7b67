// Two accounts on one running program, as on a shared office computer: whatever the first
// account typed, chose or loaded is gone when the next one logs in, even when the next
// one's own loads fail, and the first account comes back to a session as fresh as its first.
#include "chat/composer_edit.h"
#include "gui_driver.h"
#include "local_dev_server.h"
#include "provider/workbench_card.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "trade/quotes_sheet_dialog.h"
#include "ui/list_failure_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// Texts only the first account typed: nobody else's session can show them.
const QString kOrderSearch = QStringLiteral("甲方的订单搜索");
const QString kDraft = QStringLiteral("甲方还没发出的草稿");

QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

QAbstractButton* buttonWithText(QWidget* parent, const QString& text) {
    for (auto* button : parent->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// Every text the widgets hold, shown or not: labels, fields, buttons, choices, window
// titles, tips and accessible names; of the whole program when `root` is null.
QStringList everyText(QWidget* root = nullptr) {
    QList<QWidget*> widgets = root ? root->findChildren<QWidget*>() : QApplication::allWidgets();
    if (root)
        widgets << root;
    QStringList texts;
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* field = qobject_cast<QLineEdit*>(widget))
            texts << field->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            texts << plain->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(widget))
            texts << rich->toPlainText();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            texts << combo->currentText();
        texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName();
    }
    return texts;
}

bool anyTextContains(const QString& needle, QWidget* root = nullptr) {
    const QStringList texts = everyText(root);
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return text.contains(needle); });
}

bool logIn(YorvaneApp& app, const QString& username, const QString& password) {
    if (!QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("loginPage"); }, 15000)) {
        qWarning() << "no login page:" << shownPage(app);
        return false;
    }
    for (const char* name : {"login-terms", "login-privacy"}) {
        auto* box = visibleChild<QCheckBox>(&app, name);
        if (!box || (!box->isChecked() && !click(box, QPoint(4, box->height() / 2)))) {
            qWarning() << "cannot tick" << name << box;
            return false;
        }
    }
    auto* user = app.findChild<QLineEdit*>("usernameEdit");
    auto* secret = app.findChild<QLineEdit*>("passwordEdit");
    user->selectAll();
    QTest::keyClicks(user, username);
    secret->selectAll();
    QTest::keyClicks(secret, password);
    auto* login = app.findChild<QPushButton*>("loginButton");
    if (!QTest::qWaitFor([login] { return login->isEnabled(); }) || !click(login)) {
        qWarning() << "cannot press login" << login->isEnabled();
        return false;
    }
    // An account that has not accepted the privacy notice yet does so now.
    HomePageState& state = *app.homePage()->state();
    (void)QTest::qWaitFor(
        [&] {
            if (auto* consent = visibleChild<QDialog>(nullptr, "privacyConsentDialog")) {
                auto* check = consent->findChild<QCheckBox*>("privacyConsentCheck");
                if (!check->isChecked())
                    (void)click(check, QPoint(4, 8));
                auto* accept = consent->findChild<QPushButton*>("privacyAcceptButton");
                if (accept->isEnabled())
                    (void)click(accept);
            }
            return state._token.has_value() && !state._loggingIn;
        },
        20000);
    if (QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("pageFrame"); }, 15000))
        return true;
    qWarning() << "login of" << username << "did not end:" << shownPage(app)
               << state._loginNotice.value_or(QString()) << state._token.has_value()
               << state._loggingIn;
    return false;
}

// Through the account page's settings module, where the logout button is.
bool logOut(YorvaneApp& app) {
    if (!click(visibleChild<QAbstractButton>(&app, "navAccount")))
        return false;
    QAbstractButton* settings = nullptr;
    if (!QTest::qWaitFor([&] {
            settings = buttonWithText(&app, QStringLiteral("机构设置"));
            return settings || (settings = buttonWithText(&app, QStringLiteral("我的设置")));
        }) ||
        !click(settings))
        return false;
    QAbstractButton* logout = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (logout = visibleChild<QAbstractButton>(&app, "logoutButton")); }))
        return false;
    return click(logout) &&
           QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("loginPage"); }, 15000);
}

struct Program {
    LocalDevServer server;
    TestPlatform platform;
    std::unique_ptr<LaunchAddress> address;
    std::unique_ptr<YorvaneApp> app;

    bool start() {
        QString error;
        if (!server.start(&error)) {
            qWarning() << error;
            return false;
        }
        address = std::make_unique<LaunchAddress>(server.baseUrl());
        app = std::make_unique<YorvaneApp>();
        app->resize(1200, 860);
        app->show();
        return QTest::qWaitForWindowExposed(app.get());
    }
    HomePageState& state() { return *app->homePage()->state(); }
};

} // namespace

class SessionEndFlow : public QObject {
    Q_OBJECT
private slots:
    void nothingOfOneAccountReachesTheNext() {
        Program program;
        QVERIFY(program.start());
        YorvaneApp& app = *program.app;
        HomePageState& state = program.state();

        // Customer A uses every page and leaves the quotes open over the chat.
        QVERIFY(logIn(app, "demo_customer", "Yorvane-Demo-2025"));
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        QAbstractButton* settings = nullptr;
        QTRY_VERIFY((settings = buttonWithText(&app, QStringLiteral("我的设置"))));
        QVERIFY(click(settings));
        QTRY_VERIFY(visibleChild<QWidget>(&app, "settingsLogoutButton"));
        QVERIFY(click(buttonWithText(&app, QStringLiteral("我的交易"))));
        QComboBox* range = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((range = visibleChild<QComboBox>(&app, "orderRangeCombo")), 15000);
        QVERIFY(click(visibleChild<QPushButton>(&app, "orderHistoryChip")));
        range->setFocus();
        QTest::keyClick(range, Qt::Key_Down);
        QCOMPARE(range->currentIndex(), 1);
        typeText(visibleChild<QLineEdit>(&app, "orderSearchField"), kOrderSearch);
        QVERIFY(anyTextContains(kOrderSearch));

        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navMessages")));
        QWidget* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleChild<QWidget>(&app, "conversationCard")), 15000);
        QVERIFY(click(card));
        ComposerEdit* composer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((composer = visibleChild<ComposerEdit>(&app)), 15000);
        typeText(composer, kDraft);
        QVERIFY(anyTextContains(kDraft));
        QVERIFY(click(visibleChild<QPushButton>(&app, "quotesButton")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QuotesSheetDialog>(), 15000);

        // The session ends under it (the server no longer knows the token), with every page
        // as A left it: what A built goes with the session, the open quotes too.
        program.server.server().refusePath(QStringLiteral("/conversations"), 401);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(app), QStringLiteral("loginPage"), 20000);
        program.server.server().refusePath(QStringLiteral("/conversations"), 0);
        QTRY_VERIFY(!openDialog<QuotesSheetDialog>());

        // Owner B logs in while the backend refuses the institution's services.
        program.server.server().refusePath(QStringLiteral("/provider/services"), 503);
        QVERIFY(logIn(app, "vendor_demo", "Vendor-Demo-2025"));
        for (const QString& typed : {kOrderSearch, kDraft})
            QTRY_VERIFY2(!anyTextContains(typed), qPrintable(typed));
        QCOMPARE(state._navIndex, 0);
        QVERIFY(!state._activeConversation);
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        ListFailureCard* failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleChild<ListFailureCard>(&app)), 15000);
        QVERIFY(visibleChild<QWidget>(&app, "providerServicesModule")->isAncestorOf(failure));
        QVERIFY(!visibleChild<QWidget>(&app, "providerServiceCard"));
        QVERIFY(!visibleChild<QWidget>(&app, "providerServicesEmpty"));

        // Retried once the backend serves again, the owner's own services come.
        program.server.server().refusePath(QStringLiteral("/provider/services"), 0);
        QVERIFY(click(failure->findChild<QPushButton*>()));
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QWidget>(&app, "providerServiceCard"), 15000);
        QTRY_VERIFY(!visibleChild<ListFailureCard>(&app));
        QVERIFY(logOut(app));

        // A comes back to what a first login shows.
        QVERIFY(logIn(app, "demo_customer", "Yorvane-Demo-2025"));
        QCOMPARE(state._navIndex, 0);
        QVERIFY(state._message->text().isEmpty());
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT((range = visibleChild<QComboBox>(&app, "orderRangeCombo")), 15000);
        QCOMPARE(range->currentIndex(), 0);
        QVERIFY(visibleChild<QPushButton>(&app, "orderCurrentChip")->isChecked());
        QVERIFY(!visibleChild<QPushButton>(&app, "orderHistoryChip")->isChecked());
        QVERIFY(visibleChild<QLineEdit>(&app, "orderSearchField")->text().isEmpty());
        QVERIFY(!anyTextContains(kOrderSearch));
        QVERIFY(!anyTextContains(kDraft));

        // Left on "我的设置", "我的" opens on its first module at the next login.
        QVERIFY(click(buttonWithText(&app, QStringLiteral("我的设置"))));
        QAbstractButton* logout = nullptr;
        QTRY_VERIFY((logout = visibleChild<QAbstractButton>(&app, "settingsLogoutButton")));
        QVERIFY(click(logout));
        QVERIFY(logIn(app, "demo_customer", "Yorvane-Demo-2025"));
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QComboBox>(&app, "orderRangeCombo"), 15000);
        QVERIFY(!visibleChild<QWidget>(&app, "settingsLogoutButton"));
    }

    // One owner after another: the second, whose own load fails, sees nothing of the first
    // institution, and nothing of it is there to be edited or posted.
    void nextOwnerSeesNoneOfTheFirstInstitution() {
        Program program;
        QVERIFY(program.start());
        YorvaneApp& app = *program.app;
        HomePageState& state = program.state();

        QVERIFY(logIn(app, "jinghua_caishui", "Provider-Demo-2025"));
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QWidget>(&app, "providerServiceCard"), 15000);
        QVERIFY(!state._providerServices.isEmpty());
        const QString firstTitle = state._providerServices.first().value("title").toString();
        QVERIFY(!firstTitle.isEmpty());
        QVERIFY(click(buttonWithText(&app, QStringLiteral("机构设置"))));
        WorkbenchCard* location = nullptr;
        QTRY_VERIFY((location = visibleChild<WorkbenchCard>(&app, "locationCard")));
        const QString firstCity = location->title();
        QVERIFY(logOut(app));

        program.server.server().refusePath(QStringLiteral("/provider/services"), 503);
        QVERIFY(logIn(app, "vendor_demo", "Vendor-Demo-2025"));
        QVERIFY(state._providerServices.isEmpty());
        QVERIFY(state._providerProfile.isEmpty());
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navAccount")));
        // The workbench opens on its first module again, with the failure in it.
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<ListFailureCard>(&app), 15000);
        QWidget* services = visibleChild<QWidget>(&app, "providerServicesModule");
        QVERIFY(services);
        // The service hall shows every institution's services; the workbench only the owner's.
        QVERIFY(!anyTextContains(firstTitle, services));
        QVERIFY(!visibleChild<QWidget>(&app, "editServiceButton"));
        QVERIFY(click(buttonWithText(&app, QStringLiteral("机构设置"))));
        QTRY_VERIFY((location = visibleChild<WorkbenchCard>(&app, "locationCard")));
        QCOMPARE(location->title(), QStringLiteral("所在城市：未填写"));
        QVERIFY(location->title() != firstCity);
    }
};

QTEST_MAIN(SessionEndFlow)
#include "session_end_flow.moc"
