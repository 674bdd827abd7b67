// A customer consults an institution from the hall of the development backend and the
// institution's owner answers from a second program state: the message and the answer
// travel by the realtime channel, and by the poll once the customer's channel is cut.
#include "chat/chat_view.h"
#include "chat/composer_edit.h"
#include "chat/conversation_card.h"
#include "chat/conversations_view.h"
#include "chat/message_list_view.h"
#include "gui_driver.h"
#include "hall/fitted_list_view.h"
#include "hall/institution_group_model.h"
#include "hall/institution_page.h"
#include "hall/services_view.h"
#include "local_dev_server.h"
#include "shell/home_page.h"
#include "shell/page_frame.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebSocket>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

const QString kCustomer = QStringLiteral("demo_customer");
const QString kCustomerPassword = QStringLiteral("Yorvane-Demo-2025");
const QString kOwner = QStringLiteral("vendor_demo");
const QString kOwnerPassword = QStringLiteral("Vendor-Demo-2025");

QStringList bodies(const HomePageState& state) {
    QStringList list;
    for (const QJsonObject& message : state._messages)
        list << message.value("body").toString();
    return list;
}

bool sendFrom(QWidget* root, const QString& text) {
    auto* composer = visibleChild<ComposerEdit>(root, "composerEdit");
    if (!composer)
        return false;
    typeText(composer, text);
    return click(visibleChild<QToolButton>(root, "sendButton"));
}

// Logs a program state in as the login page does, and waits for its realtime channel.
bool logIn(HomePageState& state, const QString& username, const QString& password) {
    if (!QTest::qWaitFor([&] { return !state._booting; }, 15000))
        return false;
    state._username->setText(username);
    state._password->setText(password);
    state._termsAccepted = state._privacyConfirmed = true;
    state._startQuietly(state._login());
    return QTest::qWaitFor([&] { return state._token && !state._loggingIn; }, 15000) &&
           QTest::qWaitFor([&] { return state._realtimeSocket != nullptr; }, 10000);
}

// The footers of the chat's rows, top to bottom.
QStringList footers(ChatView* chat) {
    QStringList list;
    for (MessageRow* row : chat->messageList()->rows())
        list << row->findChild<QLabel*>("messageFooter")->text();
    return list;
}

} // namespace

class ChatFlow : public QObject {
    Q_OBJECT
private slots:
    void customerConsultsAndTheInstitutionAnswers() {
        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        TestPlatform platform;
        LaunchAddress launch(server.baseUrl());

        // The institution's owner, in a second state with its own frame.
        HomePageState owner;
        QTRY_VERIFY_WITH_TIMEOUT(!owner._booting, 15000);
        owner._username->setText(kOwner);
        owner._password->setText(kOwnerPassword);
        owner._termsAccepted = owner._privacyConfirmed = true;
        owner._startQuietly(owner._login());
        QTRY_VERIFY_WITH_TIMEOUT(owner._token && !owner._loggingIn, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(owner._realtimeSocket, 10000);
        // Both programs share this machine's store: the customer's starts without a session.
        platform.credentials->entries.clear();
        PageFrame ownerFrame(owner);
        ownerFrame.resize(1000, 800);
        ownerFrame.show();
        QVERIFY(click(visibleChild<QAbstractButton>(&ownerFrame, "navMessages")));
        ConversationsView* ownerList = nullptr;
        QTRY_VERIFY((ownerList = visibleChild<ConversationsView>(&ownerFrame)));
        const int ownerCardsBefore = int(ownerList->cards().size());

        // The customer logs in through the login page.
        YorvaneApp app;
        app.resize(1200, 900);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        HomePageState& customer = *app.homePage()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!customer._booting, 15000);
        QLineEdit* username = nullptr;
        QTRY_VERIFY((username = visibleChild<QLineEdit>(&app, "usernameEdit")));
        QTest::keyClicks(username, kCustomer);
        QTest::keyClicks(visibleChild<QLineEdit>(&app, "passwordEdit"), kCustomerPassword);
        for (const QString& box :
             {QStringLiteral("login-terms"), QStringLiteral("login-privacy")}) {
            auto* check = visibleChild<QCheckBox>(&app, box);
            if (!check->isChecked())
                QVERIFY(click(check, QPoint(8, check->height() / 2)));
        }
        auto* loginButton = visibleChild<QPushButton>(&app, "loginButton");
        QTRY_VERIFY(loginButton->isEnabled());
        QVERIFY(click(loginButton));
        QTRY_VERIFY_WITH_TIMEOUT(customer._token && !customer._loggingIn, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(customer._realtimeSocket, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(customer._connectionStatus, QStringLiteral("实时消息已连接"),
                                  10000);

        // The hall: the owner's institution, then "咨询报价" on its first service.
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navServices")));
        ServicesView* services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicesView>(&app)));
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int r = 0; !customer._servicesLoading && r < services->model()->groupCount();
                     ++r)
                    if (services->model()->group(r).username == kOwner)
                        row = r;
                return row >= 0;
            }(),
            10000);
        const QRect rect = services->list()->visualRect(services->list()->model()->index(row, 0));
        QVERIFY(click(services->list()->viewport(), rect.center()));
        InstitutionPage* institution = nullptr;
        QTRY_VERIFY((institution = openDialog<InstitutionPage>()));
        QPushButton* consult = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (consult = visibleChild<QPushButton>(institution, "serviceConsultButton")), 10000);
        QVERIFY(click(consult));
        ChatView* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chat = visibleChild<ChatView>(&app)), 10000);
        QVERIFY(!openDialog<InstitutionPage>());

        // From here on the customer's poll is off: what arrives, arrives by the channel.
        customer._pollTimer->stop();
        owner._pollTimer->stop();
        QVERIFY(sendFrom(chat, QStringLiteral("你好")));
        QTRY_COMPARE_WITH_TIMEOUT(bodies(customer), QStringList{"你好"}, 10000);
        QTRY_VERIFY(visibleChild<ComposerEdit>(chat, "composerEdit")->toPlainText().isEmpty());

        // The owner's list shows the new conversation with its badge, pushed.
        ConversationCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ConversationCard* c : ownerList->cards())
                    if (c->conversation().value("last_message").toString() == "你好")
                        card = c;
                return card != nullptr;
            }(),
            10000);
        QVERIFY(int(ownerList->cards().size()) >= ownerCardsBefore);
        QLabel* badge = card->findChild<QLabel*>("unreadBadge");
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("1"));
        QVERIFY(owner._unreadCount() >= 1);

        // The owner opens it and answers; the customer sees the answer without a poll.
        QVERIFY(click(card));
        ChatView* ownerChat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ownerChat = visibleChild<ChatView>(&ownerFrame)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bodies(owner), QStringList{"你好"}, 10000);
        QVERIFY(sendFrom(ownerChat, QStringLiteral("您好，请问需要办理什么服务？")));
        // The push may reach the customer before the owner's own answer empties the composer;
        // a user types the next message only once it is empty.
        QTRY_VERIFY(visibleChild<ComposerEdit>(ownerChat, "composerEdit")->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(bodies(customer),
                                  (QStringList{"你好", "您好，请问需要办理什么服务？"}), 10000);
        QTRY_COMPARE(chat->messageList()->rows().size(), 2);
        QVERIFY(!chat->messageList()->rows()[1]->property("own").toBool());
        // Opening it read the customer's message: its count is gone from the owner's list.
        const qint64 conversationId = card->conversation().value("id").toInteger();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonObject& c : owner._conversations)
                    if (c.value("id").toInteger() == conversationId)
                        return c.value("unread_count").toInt() == 0;
                return false;
            }(),
            10000);

        // With the customer's channel cut (and no reconnect for now), the next answer comes
        // by the poll. Its pass runs every five seconds: the wait allows for a slow machine.
        customer._realtimeLimits.second = std::chrono::hours(1);
        customer._realtimeSocket->abort();
        QTRY_COMPARE(customer._connectionStatus,
                     QStringLiteral("实时消息断开，正在重连（轮询备用）"));
        customer._pollTimer->start();
        QVERIFY(sendFrom(ownerChat, QStringLiteral("请提供相关材料。")));
        QTRY_COMPARE_WITH_TIMEOUT(bodies(customer).size(), 3, 15000);
        QCOMPARE(bodies(customer).last(), QStringLiteral("请提供相关材料。"));
        QCOMPARE(bodies(customer).count(QStringLiteral("请提供相关材料。")), 1);
    }

    // The customer's own labels change in the open chat as the institution receives and reads:
    // by the receipt pushed over the channel, and by the poll when the channel is down. The
    // rows stay the same widgets.
    void labelsFollowThePeerInPlace() {
        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        TestPlatform platform;
        LaunchAddress launch(server.baseUrl());

        HomePageState customer;
        QVERIFY(logIn(customer, kCustomer, kCustomerPassword));
        customer._pollTimer->stop();
        PageFrame customerFrame(customer);
        customerFrame.resize(1000, 800);
        customerFrame.show();
        customer._startQuietly(customer._startConversation(kOwner));
        ChatView* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chat = visibleChild<ChatView>(&customerFrame)), 10000);
        // Nobody of the institution is there yet: sent, not delivered.
        QVERIFY(sendFrom(chat, QStringLiteral("在吗？")));
        QTRY_COMPARE(chat->messageList()->rows().size(), 1);
        QTRY_VERIFY(footers(chat).value(0).endsWith(QStringLiteral(" 已发送")));
        MessageRow* first = chat->messageList()->rows().value(0);

        // The owner logs in: its list receives the conversation, then it opens it.
        platform.credentials->entries.clear();
        HomePageState owner;
        QVERIFY(logIn(owner, kOwner, kOwnerPassword));
        owner._pollTimer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(footers(chat).value(0).endsWith(QStringLiteral(" 已送达")), 10000);
        PageFrame ownerFrame(owner);
        ownerFrame.resize(1000, 800);
        ownerFrame.show();
        QVERIFY(click(visibleChild<QAbstractButton>(&ownerFrame, "navMessages")));
        ConversationsView* ownerList = nullptr;
        QTRY_VERIFY((ownerList = visibleChild<ConversationsView>(&ownerFrame)));
        ConversationCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ConversationCard* c : ownerList->cards())
                    if (c->conversation().value("last_message").toString() == "在吗？")
                        card = c;
                return card != nullptr;
            }(),
            10000);
        QVERIFY(click(card));
        ChatView* ownerChat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ownerChat = visibleChild<ChatView>(&ownerFrame)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(footers(chat).value(0).endsWith(QStringLiteral(" 已读")), 10000);
        QCOMPARE(chat->messageList()->rows().value(0), first);

        // The owner answers; the customer's channel goes down for good, so the next label
        // comes by the poll. The rows already shown are kept as they are.
        QVERIFY(sendFrom(ownerChat, QStringLiteral("在的，请讲")));
        QTRY_COMPARE_WITH_TIMEOUT(chat->messageList()->rows().size(), 2, 10000);
        const QList<MessageRow*> before = chat->messageList()->rows();
        customer._realtimeLimits.second = std::chrono::hours(1);
        customer._realtimeSocket->abort();
        QTRY_COMPARE(customer._connectionStatus,
                     QStringLiteral("实时消息断开，正在重连（轮询备用）"));
        QVERIFY(sendFrom(chat, QStringLiteral("想咨询代理记账")));
        QTRY_COMPARE_WITH_TIMEOUT(chat->messageList()->rows().size(), 3, 10000);
        // The owner's open chat reads it as it arrives.
        QTRY_COMPARE_WITH_TIMEOUT(bodies(owner).value(2), QStringLiteral("想咨询代理记账"), 10000);
        QVERIFY(!footers(chat).value(2).endsWith(QStringLiteral(" 已读")));
        customer._pollTimer->setInterval(100);
        customer._pollTimer->start();
        QTRY_VERIFY_WITH_TIMEOUT(footers(chat).value(2).endsWith(QStringLiteral(" 已读")), 10000);
        QCOMPARE(chat->messageList()->rows().mid(0, 2), before);
        QCOMPARE(bodies(customer), (QStringList{"在吗？", "在的，请讲", "想咨询代理记账"}));
    }
};

QTEST_MAIN(ChatFlow)
#include "chat_flow.moc"
