/*
 * Gives the account tests a scripted backend for one account and the means to drive coroutines and
 * dialogs from a plain test function. serveAccount installs the default answers, built from
 * legalDocuments and customer, and a test then replaces single routes to create its own case.
 * finishTask, visibleDialog and clickIn work on the running event loop, so they need the
 * application that the test's main function creates.
 */
#pragma once

#include "gui_driver.h"
#include "state/home_page_state.h"
#include "state/session_store.h"
#include "state_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

namespace yvn::test {

// Runs a task to its end on the event loop; returns false when it did not end in time.
inline bool finishTask(QCoro::Task<> task, int timeoutMs = 15000) {
    // The flag is shared because after a timeout the coroutine may still be running; it then
    // writes to memory it keeps alive itself, not to this function's stack.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes both values as parameters: these are moved into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        // An exception counts as an end too, so true means the task finished, not that it
        // succeeded.
        try {
            co_await std::move(t);
        } catch (...) {
        }
        *flag = true;
    }(std::move(task), done);
    return QTest::qWaitFor([done] { return *done; }, timeoutMs);
}

// The visible dialog with this object name, wherever it was opened.
inline QDialog* visibleDialog(const QString& objectName) {
    // Searching all widgets finds a dialog whatever its parent is. Hidden ones are skipped, so a
    // closed dialog that is not yet deleted does not count.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    }
    return nullptr;
}

inline void clickIn(QWidget* parent, const QString& buttonName) {
    auto* button = parent->findChild<QPushButton*>(buttonName);
    QVERIFY2(button, qPrintable(buttonName));
    // A click on a disabled button would have no effect, so this reports the cause here and not as
    // a later timeout.
    QVERIFY2(button->isEnabled(), qPrintable(buttonName));
    QVERIFY(click(button));
}

// The three entries differ in what tests look for: "service" is a draft, the other two are
// published, and the short digests tell the documents apart.
inline QJsonObject legalDocuments(bool configured = true, bool testing = false) {
    return QJsonObject{{"configured", configured},
                       {"testing", testing},
                       {"documents", QJsonArray{QJsonObject{{"id", "account"},
                                                            {"title", "账号服务条款"},
                                                            {"body", "账号条款正文"},
                                                            {"status", "published"},
                                                            {"sha256", "aa11"}},
                                                QJsonObject{{"id", "service"},
                                                            {"title", "用户服务协议"},
                                                            {"body", "服务协议正文"},
                                                            {"status", "draft"},
                                                            {"sha256", "bb22"}},
                                                QJsonObject{{"id", "privacy"},
                                                            {"title", "隐私政策"},
                                                            {"body", "隐私政策正文"},
                                                            {"status", "published"},
                                                            {"sha256", "cc33"}}}}};
}

inline QJsonObject customer(bool mustChange = false) {
    return QJsonObject{{"id", 7},
                       {"username", "alice"},
                       {"display_name", "Alice"},
                       {"role", "customer"},
                       {"must_change_password", mustChange},
                       {"is_demo", false}};
}

// A backend that knows one account: documents, login, /me and an accepted privacy notice.
inline void serveAccount(TestBackend& backend, const QString& token,
                         const QJsonObject& user = customer()) {
    backend.on("GET", "/api/legal/documents", Reply::json(legalDocuments()));
    backend.on("POST", "/api/login", Reply::json(QJsonObject{{"token", token}, {"user", user}}));
    // The token decides the answer: the exact bearer header gets the user, and everything else
    // gets a 401. Token and user are captured by copy because the route is called long after this
    // function returns.
    backend.on("GET", "/api/me", [token, user](const RecordedRequest& request) {
        return request.header("authorization") == ("Bearer " + token).toUtf8()
                   ? Reply::json(user)
                   : Reply::error(401, "登录已失效");
    });
    // Already accepted, so the privacy gate lets the login pass; tests of that gate must replace
    // this route after calling serveAccount.
    backend.on("GET", "/api/me/privacy",
               Reply::json(QJsonObject{{"configured", true}, {"accepted", true}}));
    backend.on("POST", "/api/logout", Reply::json(QJsonObject{{"ok", true}}));
}

inline QString launcherKey() {
    return sessionEntryKey(QStringLiteral("local-launcher"));
}

} // namespace yvn::test
