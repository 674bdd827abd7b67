// The frame used from the keyboard alone, through the real window: the destination and
// search shortcuts, F5, Esc on pages and dialogs, and Tab in reading order with a visible
// focus mark.
#include "gui_driver.h"
#include "hall/article_page.h"
#include "look/appearance.h"
#include "shell/home_page.h"
#include "shell/page_frame.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"
#include "ui/nav_destination_button.h"
#include "ui/navigation_bar.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// Three services, each from a different provider, so that the service hall has rows to lay out.
QJsonArray someServices() {
    QJsonArray list;
    for (int i = 1; i <= 3; ++i)
        list.append(QJsonObject{{"id", i},
                                {"title", QStringLiteral("服务%1").arg(i)},
                                {"category", QStringLiteral("代理记账")},
                                {"provider_username", QStringLiteral("inst%1").arg(i)},
                                {"provider_name", QStringLiteral("机构%1").arg(i)}});
    return list;
}

// Three policies numbered 1 to 3. The Esc test waits for exactly this many rows and opens the
// first, and start() serves a detail reply for id 1 only, so keep the two in step when changing
// the list.
QJsonArray somePolicies() {
    QJsonArray list;
    for (int i = 1; i <= 3; ++i)
        list.append(QJsonObject{{"id", i},
                                {"title", QStringLiteral("政策%1").arg(i)},
                                {"category", QStringLiteral("通知公告")},
                                {"published_at", QStringLiteral("2024-05-01T08:00:00")}});
    return list;
}

// The real root view as the user sees it, in the frame as a guest or logged in.
struct KeyboardApp {
    // The window is declared last and therefore destroyed first, before the address, backend and
    // platform it was built on.
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<YorvaneApp> app;

    // Brings the app up to the point where the frame is the current page, or returns false at the
    // first step that fails. The login page is bypassed in both modes by writing the state
    // directly.
    bool start(bool loggedIn) {
        if (!backend.start())
            return false;
        backend.serveHealth(16);
        backend.on("GET", "/api/services", Reply::json(someServices()));
        backend.on("GET", "/api/content", Reply::json(somePolicies()));
        backend.on("GET", "/api/content/1",
                   Reply::json(QJsonObject{{"id", 1}, {"title", "政策1"}, {"url", ""}}));
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
        // As the program starts: the looks (sizes, focus marks) come from the one application
        // style sheet, not from the widgets.
        theme::applyToApplication(appAppearance().color());
        app = std::make_unique<YorvaneApp>();
        app->resize(1100, 760);
        app->show();
        app->activateWindow();
        // Waits for an active window, not just an exposed one, because press() and the focus
        // checks rely on QApplication's active window and focus widget.
        if (!QTest::qWaitForWindowActive(app.get()) ||
            !QTest::qWaitFor([this] { return !state()._booting; }, 10000))
            return false;
        // Applied only after booting has ended, so that startup does not work on the state at the
        // same time.
        state()._update([this, loggedIn] {
            if (loggedIn) {
                state()._token = QStringLiteral("tok-1");
                state()._user = QJsonObject{{"id", 1}, {"role", "customer"}, {"username", "u1"}};
            } else {
                state()._guestBrowsing = true;
            }
        });
        return QTest::qWaitFor([this] { return frame() && current() == frame(); });
    }

    HomePageState& state() { return *app->homePage()->state(); }
    // The home page's stack switches between whole screens such as the login page and the frame;
    // page() below gives the destination inside the frame. Tests must pick the level they mean.
    QWidget* current() {
        auto* stack = app->homePage()->findChild<QStackedWidget*>();
        return stack ? stack->currentWidget() : nullptr;
    }
    PageFrame* frame() { return app->findChild<PageFrame*>(); }
    QWidget* page() { return frame() ? frame()->currentPage() : nullptr; }
    // Keys go to whatever window the user is looking at.
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        // Falls back to the main window when no window of the application is active.
        QWidget* target = QApplication::activeWindow() ? QApplication::activeWindow() : app.get();
        // The focus widget gets the key only if it belongs to the chosen window; otherwise a key
        // meant for a dialog could land in the window behind it.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == target)
            target = focus;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

// Returns the first visible dialog, or null, so it can be polled while one is opening.
QDialog* visibleDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Which part of the frame a widget lies in, in reading order.
int region(QWidget* widget, PageFrame* frame) {
    // Gives 0 for the title bar, 1 for the rail and 2 for everything else. isAncestorOf() is false
    // for the widget itself, so the bars themselves would count as 2; only controls inside them
    // are meant to be passed.
    if (frame->findChild<QWidget*>("titleBar")->isAncestorOf(widget))
        return 0;
    if (auto* rail = frame->findChild<NavigationBar*>("navigationRail"); rail->isAncestorOf(widget))
        return 1;
    return 2;
}

} // namespace

class FrameKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // The digit is the destination's index plus one. What Ctrl+4 opens depends on the user: the
    // login page for a guest, the conversations for a member.
    void ctrlDigitChoosesTheDestination_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("page"); // the page shown, or the login page
        QTest::newRow("guest, Ctrl+1") << false << 1 << "homeView";
        QTest::newRow("guest, Ctrl+2") << false << 2 << "policiesPage";
        QTest::newRow("guest, Ctrl+3") << false << 3 << "servicesPage";
        QTest::newRow("guest, Ctrl+4 is 登录") << false << 4 << "loginPage";
        QTest::newRow("member, Ctrl+4") << true << 4 << "conversationsPage";
        QTest::newRow("member, Ctrl+5") << true << 5 << "profilePage";
    }
    void ctrlDigitChoosesTheDestination() {
        QFETCH(bool, loggedIn);
        QFETCH(int, digit);
        QFETCH(QString, page);
        KeyboardApp a;
        QVERIFY(a.start(loggedIn));
        // Away from the home page first, so that Ctrl+1 has somewhere to go.
        if (digit == 1)
            a.press(Qt::Key_3, Qt::ControlModifier);
        // Passes at once for other digits. For digit 1 it waits until the service hall is showing,
        // since the frame may already be on the home page and the final check would then prove
        // nothing.
        QTRY_VERIFY(digit != 1 || a.page()->objectName() == "servicesPage");
        // Qt's digit key codes are consecutive, so Qt::Key_0 + 4 is Qt::Key_4.
        a.press(Qt::Key_0 + digit, Qt::ControlModifier);
        // The login page replaces the whole frame, so it is looked for one level higher than the
        // destinations.
        if (page == "loginPage")
            QTRY_COMPARE(a.current()->objectName(), page);
        else
            QTRY_COMPARE(a.page()->objectName(), page);
        // The rail names the keys in each destination's tooltip.
        const auto buttons = a.frame()
                                 ->findChild<NavigationBar*>("navigationRail")
                                 ->findChildren<NavDestinationButton*>();
        for (NavDestinationButton* button : buttons) {
            // The expected digit comes from the button's place among the rail's children: the
            // first must mention Ctrl+1, the second Ctrl+2. The guest's Ctrl+4 row gets here too,
            // so the frame must still exist behind the login page.
            const int position = int(buttons.indexOf(button)) + 1;
            QVERIFY2(button->toolTip().contains(QStringLiteral("Ctrl+%1").arg(position)),
                     qPrintable(button->toolTip()));
        }
    }

    void ctrlFFocusesTheSearchField_data() {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field"); // empty: the page has none, focus stays
        QTest::newRow("service hall") << 3 << "servicesPage"
                                      << "hallSearchField";
        QTest::newRow("policies") << 2 << "policiesPage"
                                  << "policySearchField";
        QTest::newRow("home page") << 1 << "homeView"
                                   << "";
    }
    void ctrlFFocusesTheSearchField() {
        QFETCH(int, digit);
        QFETCH(QString, page);
        QFETCH(QString, field);
        KeyboardApp a;
        QVERIFY(a.start(false));
        a.press(Qt::Key_0 + digit, Qt::ControlModifier);
        QTRY_VERIFY(a.page() && a.page()->objectName() == page && a.page()->isVisible());
        // Remembered for the page without a search field, where the shortcut must leave the focus
        // alone.
        QWidget* before = QApplication::focusWidget();
        a.press(Qt::Key_F, Qt::ControlModifier);
        if (field.isEmpty()) {
            // There is no event to wait for when nothing should happen, so an unwanted focus
            // change gets 50 ms to show itself.
            QTest::qWait(50);
            QCOMPARE(QApplication::focusWidget(), before);
            return;
        }
        auto* search = a.page()->findChild<QLineEdit*>(field);
        QVERIFY(search);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QVERIFY(search->toolTip().contains(QStringLiteral("Ctrl+F")));
        QVERIFY(search->toolTip().contains(QStringLiteral("F5")));
        // Typed text goes straight into the field.
        QTest::keyClicks(search, QStringLiteral("tax"));
        QCOMPARE(search->text(), QStringLiteral("tax"));
    }

    void f5ReloadsTheListShown_data() {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("path");
        QTest::newRow("policies") << 2 << "policiesPage"
                                  << "/api/content";
        QTest::newRow("service hall") << 3 << "servicesPage"
                                      << "/api/services";
    }
    void f5ReloadsTheListShown() {
        QFETCH(int, digit);
        QFETCH(QString, page);
        QFETCH(QString, path);
        KeyboardApp a;
        QVERIFY(a.start(false));
        a.press(Qt::Key_0 + digit, Qt::ControlModifier);
        QTRY_VERIFY(a.page() && a.page()->objectName() == page && a.page()->isVisible());
        // The first loads must be over before counting, or a request still under way could be
        // taken for the one F5 causes.
        QTRY_VERIFY(!a.state()._contentLoading && !a.state()._servicesLoading);
        const int loads = a.backend.countOf(path);
        a.press(Qt::Key_F5);
        // One key press must lead to one more request for the list: a count of 1 before it has to
        // become 2.
        QTRY_COMPARE(a.backend.countOf(path), loads + 1);
    }

    void escapeClosesTheTopmostPageOrDialog_data() {
        QTest::addColumn<QString>("opened");
        QTest::newRow("item page (返回)") << "article";
        QTest::newRow("server address dialog (取消)") << "settings";
    }
    void escapeClosesTheTopmostPageOrDialog() {
        QFETCH(QString, opened);
        KeyboardApp a;
        QVERIFY(a.start(true));
        if (opened == "article") {
            a.press(Qt::Key_2, Qt::ControlModifier);
            QTRY_COMPARE(a.page()->objectName(), QStringLiteral("policiesPage"));
            auto* list = a.page()->findChild<QListView*>("policyList");
            // visualRect() needs a filled and laid out list, so both the three rows and a real
            // height are awaited before a click position is computed.
            QTRY_VERIFY(list && list->model()->rowCount() == 3 && list->height() > 0);
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the list view around it.
            QVERIFY(click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center()));
        } else {
            QVERIFY(click(a.frame()->findChild<QWidget*>("serverSettingsButton")));
        }
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog()));
        QPointer<QDialog> guard(dialog);
        // press() aims at the active window, so Esc sent before the dialog is active would reach
        // the main window instead.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        a.press(Qt::Key_Escape);
        // Closing may hide the dialog or delete it; the guard makes either outcome readable.
        QTRY_VERIFY(!guard || !guard->isVisible());
        // Leaving the settings dialog with Esc must keep the address in use unchanged.
        QCOMPARE(a.state()._apiRoot->text(), a.backend.baseUrl());
    }

    // Tab visits the title bar, then the rail, then the page from top to bottom and left to
    // right; every control it reaches shows that it has the focus.
    void tabGoesInReadingOrderWithAVisibleMark() {
        KeyboardApp a;
        QVERIFY(a.start(false));
        a.press(Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(a.page() && a.page()->objectName() == "servicesPage");
        // Waits for the list to have a height, since the positions compared later are only
        // meaningful after layout.
        QTRY_VERIFY(a.page()->findChild<QListView*>("institutionList")->height() > 0);
        // From the first control of the title bar on.
        a.frame()->findChild<QWidget*>("cityButton")->setFocus(Qt::TabFocusReason);

        QList<QWidget*> visited;
        // The walk ends when the focus returns to a widget already visited. The limit of 60 stops
        // it if the Tab order never closes into a cycle.
        for (int step = 0; step < 60; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (visited.contains(focus))
                break;
            visited << focus;
            // The widget is captured with the focus and again after Tab has moved it on; two equal
            // images mean that nothing marks the focus. A control that keeps Tab for itself fails
            // the wait in between.
            const QImage marked = focus->grab().toImage();
            a.press(Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget() != focus);
            QVERIFY2(focus->grab().toImage() != marked,
                     qPrintable(QStringLiteral("no focus mark on ") + focus->objectName()));
        }
        // Guards against a very short cycle, with which the order checks below would pass almost
        // unexamined.
        QVERIFY(visited.size() > 5);

        int lastRegion = 0;
        QPoint last(-1, -1);
        for (QWidget* widget : visited) {
            // Focus stops outside the frame have no place in its reading order.
            if (!a.frame()->isAncestorOf(widget))
                continue;
            const int part = region(widget, a.frame());
            // Positions are taken relative to the frame so that widgets with different parents can
            // be compared.
            const QPoint at = widget->mapTo(a.frame(), QPoint(0, 0));
            const QString name = widget->objectName() + QStringLiteral(" at %1,%2 after %3,%4")
                                                            .arg(at.x())
                                                            .arg(at.y())
                                                            .arg(last.x())
                                                            .arg(last.y());
            QVERIFY2(part >= lastRegion, qPrintable(name));
            // Positions are compared only between neighbours in the same region, and not within
            // the title bar, where only the region order is checked.
            if (part == lastRegion && part != 0) {
                // Down the page, or along the same row to the right.
                const bool sameRow = qAbs(at.y() - last.y()) < 8;
                // Tops less than 8 pixels apart count as one row. After a control at 300,200, one
                // at 500,205 is in the same row and passes for lying further right, while one at
                // 100,240 passes for lying lower.
                QVERIFY2(sameRow ? at.x() > last.x() : at.y() > last.y(), qPrintable(name));
            }
            lastRegion = part;
            last = at;
        }
        // Every destination of the rail and the page's search field are on the way.
        for (auto* button : a.frame()
                                ->findChild<NavigationBar*>("navigationRail")
                                ->findChildren<NavDestinationButton*>())
            QVERIFY2(visited.contains(button), qPrintable(button->objectName()));
        QVERIFY(visited.contains(a.page()->findChild<QLineEdit*>("hallSearchField")));
    }
};

QTEST_MAIN(FrameKeyboardTest)
#include "frame_keyboard_test.moc"
