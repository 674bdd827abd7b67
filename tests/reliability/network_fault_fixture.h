#pragma once

// The whole program, shown on the offscreen screen, against the test backend behind a relay
// that the network faults are made with; plus the user's ways through it.
#include "../account/account_test_support.h"
#include "../chat/chat_test_support.h"
#include "chat/composer_edit.h"
#include "network_relay.h"
#include "shell/home_page.h"
#include "ui/elided_label.h"
#include "ui/list_failure_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>

namespace yvn::test {

// An order record as the order list carries it.
inline QJsonObject orderEntry(int id) {
    return QJsonObject{{"id", id},
                       {"order_no", QStringLiteral("YV%1").arg(id, 6, 10, QLatin1Char('0'))},
                       {"status", "pending"},
                       {"service_title", QStringLiteral("代理记账")},
                       {"amount", "100.00"},
                       {"quote_id", 40 + id}};
}

struct NetworkFaultFixture {
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<NetworkRelay> relay;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<HomePage> page;
    // Every text the notice bar was asked to show, in order.
    QStringList notices;

    NetworkFaultFixture() {
        backend.start();
        backend.serveHealth(16);
        relay = std::make_unique<NetworkRelay>(backend.port());
        relay->up();
        launch = std::make_unique<LaunchAddress>(relay->baseUrl());
    }

    // The program starts; true once the loading screen has given way to a page.
    bool startProgram() {
        page = std::make_unique<HomePage>();
        page->resize(1100, 800);
        page->show();
        QObject::connect(state(), &HomePageState::noticeRequested, page.get(),
                         [this](const QString& text, int) { notices << text; });
        return QTest::qWaitFor([this] { return !state()->_booting; }, 20000) &&
               QTest::qWaitFor([this] { return current() != QLatin1String("loadingScreen"); },
                               2000);
    }

    HomePageState* state() const { return page->state(); }

    // The page the user sees: "loadingScreen", "loginPage" or "pageFrame".
    QString current() const {
        auto* stack = page->findChild<QStackedWidget*>();
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }

    // The shown widget with this name, on the main window or a dialog over it.
    template <typename T = QWidget> static T* visible(const QString& name) {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* found = qobject_cast<T*>(widget);
                found && found->objectName() == name && found->isVisible())
                return found;
        return nullptr;
    }

    QString loginNotice() const {
        auto* label = visible<QLabel>("loginNotice");
        return label ? label->text() : QString();
    }

    // Whether the notice bar was asked to show a text starting with `text`. A notice lasts a
    // few seconds and the next one replaces it, so tests look it up in the record rather
    // than on the screen.
    bool noticed(const QString& text) const {
        return std::any_of(notices.cbegin(), notices.cend(),
                           [&](const QString& notice) { return notice.startsWith(text); });
    }

    // The failure card of the page shown, or an empty text without one.
    QString listFailure() const {
        auto* card = visible<ListFailureCard>("listFailureCard");
        return card ? card->message() : QString();
    }

    [[nodiscard]] bool clickNamed(const QString& name) {
        return click(visible<QAbstractButton>(name));
    }

    // Ticks both agreement boxes, types the account and presses "登录".
    [[nodiscard]] bool logInOnPage(const QString& username, const QString& password) {
        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = visible<QCheckBox>(name);
            if (!box || (!box->isChecked() && !click(box, QPoint(4, box->height() / 2))))
                return false;
        }
        auto* user = visible<QLineEdit>("usernameEdit");
        auto* pass = visible<QLineEdit>("passwordEdit");
        if (!user || !pass)
            return false;
        if (user->text() != username) {
            user->selectAll();
            QTest::keyClicks(user, username);
        }
        if (pass->text() != password) {
            pass->selectAll();
            QTest::keyClicks(pass, password);
        }
        auto* button = visible<QPushButton>("loginButton");
        return QTest::qWaitFor([button] { return button->isEnabled(); }, 3000) && click(button);
    }

    // From the page frame: "消息", then the conversation card with this peer.
    [[nodiscard]] bool openConversation(const QString& peer) {
        if (!clickNamed("navMessages"))
            return false;
        QWidget* card = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                for (QWidget* candidate : page->findChildren<QWidget*>("conversationCard")) {
                    auto* title = candidate->findChild<ElidedLabel*>("conversationTitle");
                    if (candidate->isVisible() && title && title->text() == peer)
                        card = candidate;
                }
                return card != nullptr;
            },
            5000);
        return found && click(card) &&
               QTest::qWaitFor([this] { return visible("chatPage") != nullptr; }, 5000);
    }

    ComposerEdit* composer() const { return visible<ComposerEdit>("composerEdit"); }

    // The footers of the chat's bubbles that the server does not hold yet, top to bottom.
    QStringList pendingFooters() const {
        QStringList footers;
        QWidget* chat = visible("chatPage");
        for (QWidget* row : chat ? chat->findChildren<QWidget*>("messageRow") : QList<QWidget*>{})
            if (row->isVisible() && row->property("messageId").toLongLong() == 0)
                footers << row->findChild<QLabel*>("messageFooter")->text();
        return footers;
    }

    // Chinese text arrives through the input method, as it does for a user; then "发送".
    [[nodiscard]] bool send(const QString& text) {
        ComposerEdit* field = composer();
        if (!field)
            return false;
        field->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        return clickNamed("sendButton");
    }

    int count(const QByteArray& method, const QString& path) const {
        int n = 0;
        for (const RecordedRequest& request : backend.requestsTo(path))
            if (request.method == method)
                ++n;
        return n;
    }
};

// Starts the program with the stored session of `token` and waits for the page frame.
inline bool startRestored(NetworkFaultFixture& f, const QString& token) {
    f.platform.credentials->entries.insert(launcherKey(), token);
    return f.startProgram() &&
           QTest::qWaitFor([&] { return f.current() == QLatin1String("pageFrame"); }, 10000) &&
           QTest::qWaitFor([&] { return f.backend.countOf("/api/conversations") > 0; }, 10000);
}

// From the personal page: the settings module, then "退出登录".
inline bool logOutOnPage(NetworkFaultFixture& f) {
    if (!f.clickNamed("navAccount"))
        return false;
    QAbstractButton* settings = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (settings = f.visible<QAbstractButton>("moduleMenuEntry_1")); }, 5000) ||
        !click(settings))
        return false;
    QAbstractButton* logout = nullptr;
    return QTest::qWaitFor([&] { return (logout = f.visible<QAbstractButton>("logoutButton")); },
                           5000) &&
           click(logout);
}

// "METHOD /path?query" of a request as the backend received it.
inline QString textOf(const RecordedRequest& request) {
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target;
}

// A backend that knows the account "alice" with `token`, one conversation (7, "示例机构") with
// two messages, and empty services, policies, orders and quotes.
inline void serveSession(TestBackend& backend, const QString& token) {
    serveAccount(backend, token);
    backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
    backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
    backend.on("GET", "/api/orders",
               Reply::json(QJsonObject{{"items", QJsonArray{}}, {"total", 0}}));
    backend.on("GET", "/api/quotes",
               Reply::json(QJsonObject{{"items", QJsonArray{}}, {"total", 0}}));
    backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
    backend.on("GET", "/api/conversations/7/messages", Reply::json(chatMessages({1, 2})));
}

} // namespace yvn::test
