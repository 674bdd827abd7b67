/*
 * Runs the complete home page against a test backend and drives it with simulated clicks and key
 * presses. The constructor starts the backend and sets up its address, then start() builds the
 * page and waits for the login page to show. Between those two steps a test can choose the replies
 * the page will meet while it boots. The helpers look widgets up by object name inside the page,
 * so they need start() to have run first.
 */
#pragma once

#include "account_test_support.h"
#include "gui_driver.h"
#include "shell/home_page.h"
#include "ui/notice_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace yvn::test {

// The whole page against the test backend, started up and showing the login page.
struct LoginPageFixture {
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    // Declared last, so it is destroyed first, while the backend and the launch address still
    // exist.
    std::unique_ptr<HomePage> page;

    LoginPageFixture() {
        backend.start();
        backend.serveHealth(16);
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
    }

    // Returns false if booting takes over 10 seconds or the login page is not current within 2
    // more, so callers wrap it in QVERIFY.
    bool start() {
        page = std::make_unique<HomePage>();
        page->resize(1000, 760);
        page->show();
        return QTest::qWaitFor([this] { return !state()._booting; }, 10000) &&
               QTest::qWaitFor([this] { return current() == QLatin1String("loginPage"); }, 2000);
    }

    HomePageState& state() const { return *page->state(); }
    QString current() const {
        auto* stack = page->findChild<QStackedWidget*>();
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    template <typename T = QWidget> T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }
    // A hidden or absent label counts as no notice, so text left behind in a hidden label can't
    // satisfy a test.
    QString notice() const {
        auto* label = find<QLabel>("loginNotice");
        return label && label->isVisible() ? label->text() : QString();
    }
    // The notice the user sees, on whichever window it shows.
    QString bar() const {
        for (NoticeBar* bar : visibleBars())
            return bar->text();
        return QString();
    }
    void clearBars() const {
        for (NoticeBar* bar : visibleBars())
            bar->hide();
    }
    static QList<NoticeBar*> visibleBars() {
        QList<NoticeBar*> bars;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* bar = qobject_cast<NoticeBar*>(widget); bar && bar->isVisible())
                bars << bar;
        return bars;
    }
    // Boxes already ticked are skipped, because a click would untick them. The result of the last
    // wait is dropped, so this returns normally even if the button stays disabled.
    void tickBoth() {
        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = find<QCheckBox>(name);
            if (box && !box->isChecked())
                QVERIFY(click(box, QPoint(4, box->height() / 2)));
        }
        // The page shows the new values on its next refresh.
        (void)QTest::qWaitFor([this] { return find<QPushButton>("loginButton")->isEnabled(); },
                              2000);
    }
    void type(const QString& username, const QString& password) {
        auto* user = find<QLineEdit>("usernameEdit");
        auto* pass = find<QLineEdit>("passwordEdit");
        // Selecting everything first makes the typed keys replace what the field held.
        user->selectAll();
        QTest::keyClicks(user, username);
        pass->selectAll();
        QTest::keyClicks(pass, password);
    }
    void clickLogin() { QVERIFY(click(find<QPushButton>("loginButton"))); }
};

} // namespace yvn::test
