/*
 * Drives the real root widget in its frame, mostly as a guest, against a test backend on this
 * machine. RunningApp brings up the platform, backend, address and window in that order, and
 * browseAsGuest() then takes the window from the loading screen into the frame. Tests act by
 * clicking widgets or by changing HomePageState through _update(), and since the effects reach the
 * widgets through the event loop, they poll for them. Window width decides whether the rail or the
 * bottom bar is visible, so buttons are looked up by visibility as well as by name.
 */
#include "gui_driver.h"
#include "look/brand_slogan.h"
#include "shell/home_page.h"
#include "shell/page_frame.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"
#include "ui/nav_destination_button.h"
#include "ui/navigation_bar.h"
#include "ui/notice_bar.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// The real root view started against a test backend that knows the hall's lists.
struct RunningApp {
    // Members are destroyed from the bottom up, so the window goes first, while the address,
    // backend and platform it was built on still exist. Keep this order when adding members.
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<YorvaneApp> app;

    // Returns false at the first step that fails, so callers wrap it in QVERIFY. The order
    // matters: the backend must be running before its base URL is taken, and the routes and launch
    // address are set before the app is constructed, because booting may use them straight away.
    bool start(QSize size = {1100, 720}) {
        if (!backend.start())
            return false;
        backend.serveHealth(16);
        // Both lists answer with a plain array.
        backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
        app = std::make_unique<YorvaneApp>();
        app->resize(size);
        app->show();
        // Ready means both exposed on screen and past booting, for which up to ten seconds are
        // allowed.
        return QTest::qWaitForWindowExposed(app.get()) &&
               QTest::qWaitFor([this] { return !state()._booting; }, 10000);
    }

    HomePageState& state() { return *app->homePage()->state(); }
    // Null until the home page has a stacked widget, so polling callers can test the result while
    // the view is still being built.
    QWidget* current() {
        auto* stack = app->homePage()->findChild<QStackedWidget*>();
        return stack ? stack->currentWidget() : nullptr;
    }
    PageFrame* frame() { return app->findChild<PageFrame*>(); }

    // Enters the frame as a guest the way a user does, through the login page.
    bool browseAsGuest() {
        // Nothing can be chosen while the loading screen is up, so this waits for another page
        // first.
        if (!QTest::qWaitFor(
                [this] { return current() && current()->objectName() != "loadingScreen"; }))
            return false;
        // A guest button that exists but is hidden does not count: the search covers the whole
        // widget tree, so visibility decides whether a click is possible.
        if (auto* guest = app->findChild<QPushButton*>("guestButton");
            guest && guest->isVisible()) {
            if (!click(guest))
                return false;
        } else {
            // Without a login page yet, choose guest browsing as its button would.
            state()._update([this] { state()._guestBrowsing = true; });
        }
        // The null check on frame() is needed: without it, a missing frame and a missing current
        // page would compare equal and end the wait at once.
        return QTest::qWaitFor([this] { return frame() && current() == frame(); }) && laidOut();
    }

    // The frame's layout settles in the event loop after it is shown.
    bool laidOut() {
        // A visible button lower than its minimum size hint has not been given its final geometry,
        // and a click on it could miss. Hidden buttons are skipped because the bar not in use
        // keeps its buttons in the tree. An empty list counts as not laid out, so the wait cannot
        // succeed before the buttons exist.
        return QTest::qWaitFor([this] {
            const auto buttons = app->findChildren<NavDestinationButton*>();
            for (auto* button : buttons) {
                if (button->isVisible() && button->height() < button->minimumSizeHint().height())
                    return false;
            }
            return !buttons.isEmpty();
        });
    }

    // The rail and the bottom bar both live in the frame, so a role name alone may match a button
    // the user can't see. Returns null when no match is visible.
    NavDestinationButton* visibleButton(const QString& role) {
        for (auto* button : app->findChildren<NavDestinationButton*>(role)) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }
};

} // namespace

class FrameGuestTest : public QObject {
    Q_OBJECT
private slots:
    // The widths lie on either side of the 760 switch: 1100 gives the rail and 600 the bottom bar.
    void guestClicksThroughTheDestinations_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("bar");
        QTest::newRow("rail") << QSize(1100, 720) << "navigationRail";
        QTest::newRow("bottom bar") << QSize(600, 800) << "bottomNavigationBar";
    }

    void guestClicksThroughTheDestinations() {
        QFETCH(QSize, size);
        QFETCH(QString, bar);
        RunningApp running;
        QVERIFY(running.start(size));
        QVERIFY(running.browseAsGuest());
        HomePageState& s = running.state();
        auto* navigation = running.app->findChild<NavigationBar*>(bar);
        QVERIFY(navigation && navigation->isVisible());
        // A guest has four destinations, indexes 0 to 3, the last being the login entry.
        QCOMPARE(navigation->buttons().size(), 4);

        // The title bar offers "登录" to a guest, next to the city.
        auto* titleLogin = running.app->findChild<QToolButton*>("titleLoginButton");
        QVERIFY(titleLogin && titleLogin->isVisible());
        QCOMPARE(running.app->findChild<QToolButton*>("cityButton")->text(),
                 QStringLiteral("全国"));

        // Taken before any click, to be compared with the page shown after the round trip.
        QWidget* firstPage = running.frame()->currentPage();
        QVERIFY(firstPage);
        const QStringList roles{"navPolicies", "navServices", "navHome"};
        // Runs parallel to roles: navPolicies is index 1, navServices 2 and navHome 0. Ending on
        // home makes pages[2] the page to compare with firstPage.
        const QList<int> indexes{1, 2, 0};
        QList<QWidget*> pages;
        for (int i = 0; i < roles.size(); ++i) {
            NavDestinationButton* button = running.visibleButton(roles[i]);
            QVERIFY2(button, qPrintable(roles[i]));
            QVERIFY(click(button));
            // The index, the checked mark and the page are awaited separately, since the widgets
            // may follow the state in a later event loop turn.
            QTRY_COMPARE(s._navIndex, indexes[i]);
            QTRY_VERIFY(button->isChecked());
            QTRY_VERIFY(running.frame()->currentPage()->isVisible());
            pages << running.frame()->currentPage();
        }
        // Each destination has its own page, and coming back reuses the first one built.
        QVERIFY(pages[0] != pages[1]);
        QCOMPARE(pages[2], firstPage);
        // Only a lower bound, because the test does not depend on how often a list is fetched.
        QVERIFY(running.backend.countOf("/api/services") >= 1);
        QVERIFY(running.backend.countOf("/api/content") >= 1);
        // The content column stays within 1080 logical pixels.
        QVERIFY(running.frame()->currentPage()->width() <= PageFrame::kMaxContentWidth);

        // "登录" (index 3) leads to the login page instead of being selected.
        QVERIFY(click(running.visibleButton("navLogin")));
        QTRY_VERIFY(running.current() != running.frame());
        QCOMPARE(s._guestBrowsing, false);
        // The loop ended on home, so the index is still 0; selecting the login entry like a normal
        // destination would have left 3.
        QCOMPARE(s._navIndex, 0);
    }

    void titleBarLoginAndGuestPromptLeadToLogin() {
        RunningApp running;
        QVERIFY(running.start());
        QVERIFY(running.browseAsGuest());
        QVERIFY(click(running.app->findChild<QToolButton*>("titleLoginButton")));
        QTRY_VERIFY(running.current() != running.frame());

        // A guest left on the account destination (e.g. after a logout) sees the prompt.
        QVERIFY(running.browseAsGuest());
        // Set through the state because the guest's bar stops at index 3 and has no button that
        // leads to 4.
        running.state()._update([&] { running.state()._navIndex = 4; });
        QTRY_COMPARE(running.frame()->currentPage()->objectName(), QStringLiteral("guestPrompt"));
        auto* go = running.frame()->currentPage()->findChild<QPushButton*>("guestLoginButton");
        QCOMPARE(go->text(), QStringLiteral("去登录"));
        QVERIFY(click(go));
        QTRY_VERIFY(running.current() != running.frame());
    }

    void gearOpensTheServerAddressDialog() {
        RunningApp running;
        QVERIFY(running.start());
        QVERIFY(running.browseAsGuest());
        auto* gear = running.app->findChild<QToolButton*>("serverSettingsButton");
        QCOMPARE(gear->accessibleName(), QStringLiteral("服务端设置"));
        QCOMPARE(gear->toolTip(), QStringLiteral("服务端设置"));
        QVERIFY(click(gear));
        QDialog* dialog = nullptr;
        // QTRY_VERIFY evaluates the lambda again on each attempt, so the top-level windows are
        // searched afresh until a visible dialog turns up, and the capture leaves it in dialog.
        QTRY_VERIFY([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    dialog = d;
            }
            return dialog != nullptr;
        }());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("服务端地址"));
        // The guard turns null when the dialog is deleted, so the checks after reject() never
        // dereference a dead pointer, whichever of hiding and deletion they observe first.
        QPointer<QDialog> guard(dialog);
        dialog->reject();
        QTRY_VERIFY(!guard || !guard->isVisible());
        // The dialog is released a moment after closing.
        QTRY_VERIFY(!guard);
    }

    void cityButtonPicksTheBrowsingCity() {
        RunningApp running;
        QVERIFY(running.start());
        QVERIFY(running.browseAsGuest());
        auto* city = running.app->findChild<QToolButton*>("cityButton");
        QCOMPARE(city->accessibleName(), QStringLiteral("选择城市：全国"));
        QVERIFY(click(city));
        QDialog* picker = nullptr;
        // The assignment sits inside the condition so that each attempt looks the picker up again;
        // a single lookup beforehand might find nothing yet.
        QTRY_VERIFY((picker = running.app->findChild<QDialog*>("cityPickerDialog")) &&
                    picker->isVisible());
        auto* name = picker->findChild<QLineEdit*>("cityNameField");
        QVERIFY(name);
        // Chinese arrives through the input method, as a committed string.
        QVERIFY(click(name));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("杭州"));
        // sendEvent() delivers synchronously, so the text can be compared on the next line without
        // polling.
        QApplication::sendEvent(name, &commit);
        QCOMPARE(name->text(), QStringLiteral("杭州"));
        QVERIFY(click(picker->findChild<QPushButton*>("cityConfirmButton")));
        // The title bar follows the chosen city.
        QTRY_COMPARE(running.state()._region, QStringLiteral("杭州"));
        // The same button must be updated in place: city was looked up before the dialog opened
        // and is read again here.
        QTRY_COMPARE(city->text(), QStringLiteral("杭州"));
        QCOMPARE(city->accessibleName(), QStringLiteral("选择城市：杭州"));
    }

    void noticeStaysAboveTheBottomBar() {
        RunningApp running;
        QVERIFY(running.start(QSize(600, 800)));
        QVERIFY(running.browseAsGuest());
        // The error text carries an "Exception: " prefix, and the notice is expected to show only
        // what follows it.
        running.state()._showError(
            std::make_exception_ptr(std::runtime_error("Exception: 网络异常")));
        NoticeBar* notice = running.app->homePage()->noticeBar();
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("网络异常"));
        auto* bar = running.app->findChild<NavigationBar*>("bottomNavigationBar");
        // The bar's own geometry is relative to its parent, so its top is mapped into home page
        // coordinates before it is compared with the notice. QRect::bottom() is the last row
        // inside the rectangle, so the strict comparison means no shared row.
        const QPoint barTop = bar->mapTo(running.app->homePage(), QPoint(0, 0));
        QVERIFY(notice->geometry().bottom() < barTop.y());
    }

    // 759 and 760 pin the boundary from both sides: 760 itself already belongs to the rail layout.
    void layoutSwitchesAt760_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::newRow("759") << 759 << false;
        QTest::newRow("760") << 760 << true;
        QTest::newRow("1400") << 1400 << true;
        QTest::newRow("400") << 400 << false;
    }

    void layoutSwitchesAt760() {
        QFETCH(int, width);
        QFETCH(bool, rail);
        RunningApp running;
        QVERIFY(running.start());
        QVERIFY(running.browseAsGuest());
        // The window starts at 1100 wide, so the 759 and 400 rows cross the switch in a live
        // window instead of starting narrow.
        running.app->resize(width, 700);
        PageFrame* frame = running.frame();
        QTRY_COMPARE(frame->width(), width);
        // Once the frame has its new width, the layout choice and the visibility of both bars must
        // already agree with it, hence no polling here.
        QCOMPARE(frame->isWide(), rail);
        QCOMPARE(running.app->findChild<NavigationBar*>("navigationRail")->isVisible(), rail);
        QCOMPARE(running.app->findChild<NavigationBar*>("bottomNavigationBar")->isVisible(), !rail);
        // The slogan keeps its size when there is room and shrinks rather than run under the
        // title bar's actions.
        // The title bar's slogan: the login page has one of its own.
        auto* slogan = frame->findChild<BrandSlogan*>();
        auto* city = frame->findChild<QToolButton*>("cityButton");
        // The title bar lays itself out in a later event-loop turn than the resize.
        QTRY_VERIFY2(slogan->geometry().right() < city->geometry().left(),
                     qPrintable(QStringLiteral("slogan %1..%2, city from %3, bar %4")
                                    .arg(slogan->geometry().left())
                                    .arg(slogan->geometry().right())
                                    .arg(city->geometry().left())
                                    .arg(slogan->parentWidget()->width())));
        // Full size is required only from 760 up and shrinking only at 400. The 759 row asserts
        // neither, just that the slogan stays clear of the city button.
        if (width >= 760)
            QTRY_COMPARE(slogan->scaleFactor(), 1.0);
        if (width == 400)
            QTRY_VERIFY(slogan->scaleFactor() < 1.0);
    }

    // Skips the guest path: a token and a user in the state are enough to bring up the frame. The
    // badge is the sum over the conversations, 2 + 0 + 3 = 5, with a null unread_count counting as
    // nothing.
    void loggedInBarShowsTheUnreadBadge() {
        RunningApp running;
        QVERIFY(running.start());
        HomePageState& s = running.state();
        s._update([&] {
            s._token = QStringLiteral("t");
            // This provider has an institution_owner_id, which makes the user a staff member: the
            // account button reads "机构" and leads to the staff page.
            s._user = QJsonObject{{"role", "provider"}, {"institution_owner_id", 4}};
            s._conversations = {QJsonObject{{"id", 1}, {"unread_count", 2}},
                                QJsonObject{{"id", 2}, {"unread_count", QJsonValue::Null}},
                                QJsonObject{{"id", 3}, {"unread_count", 3}}};
        });
        QTRY_VERIFY(running.frame() && running.current() == running.frame());
        QVERIFY(running.laidOut());
        NavDestinationButton* messages = running.visibleButton("navMessages");
        QVERIFY(messages);
        QCOMPARE(messages->badgeText(), QStringLiteral("5"));
        QCOMPARE(running.visibleButton("navAccount")->text(), QStringLiteral("机构"));
        QVERIFY(!running.app->findChild<QToolButton*>("titleLoginButton")->isVisible());

        // A staff member sees the staff page at index 4.
        QVERIFY(click(running.visibleButton("navAccount")));
        QTRY_COMPARE(running.frame()->currentPage()->objectName(), QStringLiteral("staffPage"));

        // Replaces the whole list. A sum of zero must give an empty badge, not "0", and on the
        // button looked up earlier, so that button has to survive the update.
        s._update([&] { s._conversations = {QJsonObject{{"id", 1}, {"unread_count", 0}}}; });
        QTRY_COMPARE(messages->badgeText(), QString());
    }
};

QTEST_MAIN(FrameGuestTest)
#include "frame_guest_test.moc"
