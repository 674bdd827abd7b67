// An institution owner runs the workbench against the development backend: adds a service,
// sets the city, adds a staff member; the staff member logs in with the temporary password,
// must replace it and lands on the staff workbench.
#include "gui_driver.h"
#include "local_dev_server.h"
#include "provider/location_dialog.h"
#include "provider/provider_services_view.h"
#include "provider/service_edit_dialog.h"
#include "provider/staff_edit_dialog.h"
#include "provider/staff_list_dialog.h"
#include "provider/workbench_card.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// Gives the object name of the page on top of the first stack under the home page. It yields an
// empty string while there is no stack or current page, so callers can poll it from the moment the
// window shows.
QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// The visible button of the page with this text (a module of the switcher, a nav entry).
QAbstractButton* buttonWithText(QWidget* parent, const QString& text) {
    // findChildren also returns buttons of hidden pages, so the visibility test is what lets a
    // caller read the result as "on screen now". The text must match exactly, and the first match
    // wins.
    for (auto* button : parent->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    // Null is a valid answer here: the staff checks at the end negate it to show that an entry is
    // absent.
    return nullptr;
}

// Fills in the login form and presses its button. True means that the click went through, not that
// the login succeeded, so each caller then waits for the page or dialog it expects. The login page
// must already be showing, as the fields are used without waiting for them.
bool logIn(YorvaneApp& app, const QString& username, const QString& password) {
    for (const char* name : {"login-terms", "login-privacy"}) {
        auto* box = app.findChild<QCheckBox*>(name);
        // A box that is already ticked is left alone, since a click would clear it. The click
        // lands 4 pixels from the left edge, on the mark, at half the box's height.
        if (!box || (!box->isChecked() && !click(box, QPoint(4, box->height() / 2))))
            return false;
    }
    auto* user = app.findChild<QLineEdit*>("usernameEdit");
    auto* secret = app.findChild<QLineEdit*>("passwordEdit");
    // Typing then replaces whatever the field holds, which matters for the second login in the
    // same window.
    user->selectAll();
    QTest::keyClicks(user, username);
    secret->selectAll();
    QTest::keyClicks(secret, password);
    auto* login = app.findChild<QPushButton*>("loginButton");
    // The wait comes first and short-circuits: if the button stays disabled, it isn't clicked and
    // the result is false.
    return QTest::qWaitFor([login] { return login->isEnabled(); }) && click(login);
}

} // namespace

// One slot holds the whole story because each step builds on the data and the page left by the
// step before. A failed check returns from the slot, so later steps don't run on a broken state.
class WorkbenchFlow : public QObject {
    Q_OBJECT
private slots:
    void ownerSetsUpAndStaffMemberSignsIn() {
        // Locals are destroyed in reverse order, so the server, declared before the window,
        // outlives it and can answer it to the end. It has to be started before its address is
        // read for the launch address.
        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        TestPlatform platform;
        LaunchAddress address(server.baseUrl());

        auto app = std::make_unique<YorvaneApp>();
        app->resize(1200, 860);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("loginPage"), 15000);
        // Borrowed from the home page and read again after the second login, so it relies on the
        // same state object serving both accounts within this window.
        HomePageState* state = app->homePage()->state();
        QVERIFY(logIn(*app, "vendor_demo", "Vendor-Demo-2025"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("pageFrame"), 15000);

        // The workbench opens on its services.
        QAbstractButton* mine = visibleChild<QAbstractButton>(app.get(), "navAccount");
        QVERIFY(mine);
        QVERIFY(click(mine));
        ProviderServicesView* services = nullptr;
        // The lookup is repeated until it finds the module, and the assignment inside the
        // condition leaves the found widget in the variable for the steps below. The dialog waits
        // use the same pattern.
        QTRY_VERIFY_WITH_TIMEOUT(
            (services = visibleChild<ProviderServicesView>(app.get(), "providerServicesModule")),
            15000);
        // The count below needs the loaded list. Taken too early it would be 0, and if three
        // services then arrived, adding one would compare 4 with an expected 1.
        QTRY_VERIFY(!state->_providerServices.isEmpty());
        const int before = state->_providerServices.size();
        QVERIFY(click(services->findChild<QPushButton*>("addServiceButton")));
        ServiceEditDialog* serviceDialog = nullptr;
        QTRY_VERIFY((serviceDialog = openDialog<ServiceEditDialog>()));
        // Chinese text goes in through typeText, whereas the ASCII user names and passwords use
        // keyClicks.
        typeText(serviceDialog->findChild<QLineEdit*>("serviceTitleField"),
                 QStringLiteral("高新企业认定辅导"));
        QVERIFY(click(serviceDialog->findChild<QPushButton*>("serviceSaveButton")));
        QTRY_VERIFY(!openDialog<ServiceEditDialog>());
        // Waited for separately from the closing of the dialog, so the test doesn't depend on
        // which of the two happens first.
        QTRY_COMPARE(state->_providerServices.size(), before + 1);
        // Takes the new service to be the last in the list; the title check on its card would
        // expose a wrong pick.
        const qint64 added = state->_providerServices.last().value("id").toInteger();
        QTRY_VERIFY(services->cardFor(added));
        QCOMPARE(services->cardFor(added)->title(), QStringLiteral("高新企业认定辅导"));
        // Only the title was typed, so this is the text for a service without a price, listed from
        // the start.
        QCOMPARE(services->cardFor(added)->subtitle(), QStringLiteral("价格由沟通确认 · 上架"));

        // The home page's "看交易" opens the workbench on its transactions; the navigation
        // entry itself opens it on the services again.
        QVERIFY(click(visibleChild<QAbstractButton>(app.get(), "navHome")));
        QAbstractButton* trades = nullptr;
        QTRY_VERIFY((trades = visibleChild<QAbstractButton>(app.get(), "homeTradesShortcut")));
        QVERIFY(click(trades));
        // Its first showing loads quotes and orders; sanitized builds on two cores are slow.
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QWidget>(app.get(), "transactionsView"), 15000);
        // Needs no wait of its own: once the transactions show, the services must already be
        // hidden.
        QVERIFY(!visibleChild<QWidget>(app.get(), "providerServicesModule"));
        QVERIFY(click(visibleChild<QAbstractButton>(app.get(), "navHome")));
        // Makes sure the workbench has really been left. Otherwise the next press could find the
        // transactions still up, and the return to the services would prove nothing.
        QTRY_VERIFY(!visibleChild<QWidget>(app.get(), "transactionsView"));
        QVERIFY(click(visibleChild<QAbstractButton>(app.get(), "navAccount")));
        QTRY_VERIFY(visibleChild<QWidget>(app.get(), "providerServicesModule"));
        QVERIFY(!visibleChild<QWidget>(app.get(), "transactionsView"));

        // The settings: the city.
        QAbstractButton* settings = buttonWithText(app.get(), QStringLiteral("机构设置"));
        QVERIFY(settings);
        QVERIFY(click(settings));
        WorkbenchCard* location = nullptr;
        QTRY_VERIFY((location = visibleChild<WorkbenchCard>(app.get(), "locationCard")));
        QVERIFY(click(location));
        LocationDialog* locationDialog = nullptr;
        QTRY_VERIFY((locationDialog = openDialog<LocationDialog>()));
        auto* city = locationDialog->findChild<QLineEdit*>("locationCityField");
        // The stored city is replaced, not added to.
        city->selectAll();
        typeText(city, QStringLiteral("成都"));
        auto* regions = locationDialog->findChild<QPlainTextEdit*>("locationRegionsField");
        regions->selectAll();
        // Mixes two separators, "、" and "，", in one entry. The check that follows covers the city
        // alone.
        typeText(regions, QStringLiteral("成都、重庆，西安"));
        QVERIFY(click(locationDialog->findChild<QPushButton*>("locationSaveButton")));
        QTRY_VERIFY(!openDialog<LocationDialog>());
        // Reads the card found before the dialog opened, so saving has to update that card in
        // place and not build a new one.
        QTRY_COMPARE(location->title(), QStringLiteral("所在城市：成都"));

        // The account entries of the settings open their dialogs.
        QVERIFY(visibleChild<QPushButton>(app.get(), "manageBlocksButton"));
        // Looked up but not pressed, which leaves the owner's account usable for adding the staff
        // member.
        QVERIFY(visibleChild<QPushButton>(app.get(), "deactivateAccountButton"));
        QVERIFY(click(visibleChild<QPushButton>(app.get(), "changePasswordButton")));
        QDialog* passwordDialog = nullptr;
        QTRY_VERIFY((passwordDialog = visibleChild<QDialog>(nullptr, "changePasswordDialog")));
        // Cancelled, so the owner's password stays as it was.
        QVERIFY(click(passwordDialog->findChild<QPushButton*>("cancelButton")));
        QTRY_VERIFY(!visibleChild<QDialog>(nullptr, "changePasswordDialog"));

        // A staff member with a temporary password.
        QVERIFY(click(visibleChild<WorkbenchCard>(app.get(), "staffEntryCard")));
        StaffListDialog* staff = nullptr;
        QTRY_VERIFY((staff = openDialog<StaffListDialog>()));
        // The later check is relative to this count, so it holds for however many members the
        // development data starts with.
        const int members = staff->rowCount();
        QVERIFY(click(staff->findChild<QPushButton*>("addStaffButton")));
        StaffEditDialog* edit = nullptr;
        QTRY_VERIFY((edit = openDialog<StaffEditDialog>()));
        QTest::keyClicks(edit->findChild<QLineEdit*>("staffUsernameField"), "vendor_zhou");
        typeText(edit->findChild<QLineEdit*>("staffDisplayNameField"), QStringLiteral("客服小周"));
        // The member signs in with this same password further down, so the two must stay equal.
        QTest::keyClicks(edit->findChild<QLineEdit*>("staffPasswordField"), "Zhou-Temp-2025");
        QVERIFY(click(edit->findChild<QPushButton*>("staffSaveButton")));
        QTRY_VERIFY(!openDialog<StaffEditDialog>());
        // The list dialog stays open behind the edit dialog and has to show the new row without
        // being reopened.
        QTRY_COMPARE(staff->rowCount(), members + 1);
        QVERIFY(click(staff->findChild<QPushButton*>("staffCloseButton")));
        QTRY_VERIFY(!openDialog<StaffListDialog>());

        // The owner leaves; the member signs in and must replace the temporary password.
        QVERIFY(click(visibleChild<QAbstractButton>(app.get(), "logoutButton")));
        // logIn uses the login fields at once, so the login page has to be back before it is
        // called.
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("loginPage"), 15000);
        QVERIFY(logIn(*app, "vendor_zhou", "Zhou-Temp-2025"));
        QDialog* dialog = nullptr;
        // For this account the dialog comes before the page frame: signing in isn't enough to
        // reach the workbench.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<QDialog>(nullptr, "passwordChangeDialog")),
                                 15000);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("newPasswordEdit"), "Zhou-Own-Pass-2025");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("confirmPasswordEdit"),
                         "Zhou-Own-Pass-2025");
        QVERIFY(click(dialog->findChild<QPushButton*>("passwordChangeSaveButton")));
        // A new account accepts the privacy notice before its session is ready.
        QDialog* consent = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((consent = visibleChild<QDialog>(nullptr, "privacyConsentDialog")),
                                 15000);
        // The box ticks on its mark or its text, not on the empty width beside them.
        QVERIFY(click(consent->findChild<QCheckBox*>("privacyConsentCheck"), QPoint(4, 8)));
        auto* accept = consent->findChild<QPushButton*>("privacyAcceptButton");
        // The button follows the tick, so a click sent before it is enabled would be lost.
        QTRY_VERIFY(accept->isEnabled());
        QVERIFY(click(accept));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(*app), QStringLiteral("pageFrame"), 15000);
        QCOMPARE(state->_user->value("username").toString(), QStringLiteral("vendor_zhou"));
        // Compared as a JSON value and not through toBool(): a missing key is undefined and fails
        // here, while toBool() would turn it into false and pass.
        QCOMPARE(state->_user->value("must_change_password"), QJsonValue(false));

        // The staff workbench, with nothing of the institution's settings.
        QVERIFY(click(visibleChild<QAbstractButton>(app.get(), "navAccount")));
        // This wait makes the absence checks below meaningful, as they would also pass on a page
        // that isn't built yet.
        QTRY_VERIFY(buttonWithText(app.get(), QStringLiteral("订单跟进")));
        QVERIFY(buttonWithText(app.get(), QStringLiteral("我的设置")));
        QVERIFY(!buttonWithText(app.get(), QStringLiteral("机构设置")));
        QVERIFY(!visibleChild<QPushButton>(app.get(), "addServiceButton"));
        // Staff land on the transactions, where the owner landed on the services.
        QTRY_VERIFY(visibleChild<QWidget>(app.get(), "transactionsView"));

        // "我的设置": the account rows without deactivation; the sessions open from there.
        QVERIFY(click(buttonWithText(app.get(), QStringLiteral("我的设置"))));
        QWidget* mySettings = nullptr;
        QTRY_VERIFY((mySettings = visibleChild<QWidget>(app.get(), "staffSettingsModule")));
        // Searching inside the settings module keeps buttons elsewhere in the window from
        // satisfying these checks.
        QVERIFY(buttonWithText(mySettings, QStringLiteral("修改密码")));
        QVERIFY(buttonWithText(mySettings, QStringLiteral("屏蔽名单")));
        QVERIFY(!buttonWithText(mySettings, QStringLiteral("停用账号")));
        QVERIFY(click(buttonWithText(mySettings, QStringLiteral("登录设备"))));
        // The last step: the dialog is left open and the test ends with it on screen.
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QDialog>(nullptr, "sessionsDialog"), 10000);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WorkbenchFlow)
#include "workbench_flow.moc"
