// The realtime channel breaking under a conversation with the development backend: the
// socket is cut while the institution and the customer go on writing, and a new socket opens
// only after the program gave up on it. Every message must show once, in the order the
// server wrote them, the same list the server holds, and the page must say what happened.
#include "chat/chat_view.h"
#include "chat/message_list_view.h"
#include "cutting_relay.h"
#include "demo_data.h"
#include "gui_driver.h"
#include "shell/page_frame.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// Runs one operation of the state to its end.
bool finish(QCoro::Task<> task, int timeoutMs = 10000) {
    auto done = std::make_shared<bool>(false);
    runInto(std::move(task), done);
    return QTest::qWaitFor([done] { return *done; }, timeoutMs);
}

// The last `count` entries.
QStringList lastOf(const QStringList& list, int count) {
    return list.mid(qMax(0, int(list.size()) - count));
}

QList<qint64> idsOf(const JsonList& messages) {
    QList<qint64> ids;
    for (const QJsonObject& message : messages)
        ids << message.value("id").toInteger();
    return ids;
}

// The customer in the program, the institution through the API, a relay between the program
// and the server that can break the realtime channel.
struct Conversation {
    dev::test::TestServer server;
    TestPlatform platform;
    std::unique_ptr<CuttingRelay> relay;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<HomePageState> customer;
    std::unique_ptr<PageFrame> frame;
    QString owner;
    qint64 id = 0;

    bool begin() {
        if (!server.start())
            return false;
        relay = std::make_unique<CuttingRelay>(server.port());
        launch = std::make_unique<LaunchAddress>(relay->baseUrl());
        customer = std::make_unique<HomePageState>();
        HomePageState& s = *customer;
        if (!QTest::qWaitFor([&] { return !s._booting; }, 15000))
            return false;
        // Passes run when the test says so, and reconnects come quickly.
        s._pollTimer->stop();
        s._realtimeLimits.second = std::chrono::milliseconds(20);
        s._username->setText(dev::DemoAccounts::kCustomer);
        s._password->setText(dev::DemoAccounts::kCustomerPassword);
        s._termsAccepted = s._privacyConfirmed = true;
        s._startQuietly(s._login());
        if (!QTest::qWaitFor([&] { return s._token && !s._loggingIn; }, 15000) ||
            !QTest::qWaitFor(
                [&] { return s._connectionStatus == QStringLiteral("实时消息已连接"); }, 10000))
            return false;
        owner =
            server.login(dev::DemoAccounts::kInstitution, dev::DemoAccounts::kInstitutionPassword);
        frame = std::make_unique<PageFrame>(s);
        frame->resize(1000, 900);
        frame->show();
        if (owner.isEmpty() || !finish(s._startConversation(dev::DemoAccounts::kInstitution)) ||
            !s._activeConversation)
            return false;
        id = s._activeConversation->value("id").toInteger();
        return chat() != nullptr;
    }

    ChatView* chat() const {
        for (ChatView* view : frame->findChildren<ChatView*>()) {
            if (view->isVisible())
                return view;
        }
        return nullptr;
    }

    bool peerSays(const QString& text) {
        return server.api()
                       .post(QStringLiteral("/conversations/%1/messages").arg(id), {{"body", text}},
                             owner)
                       .status /
                   100 ==
               2;
    }

    // Typed into the composer and sent with the send button, as the user does.
    bool userSays(const QString& text) {
        ChatView* view = chat();
        auto* composer = view ? view->findChild<QWidget*>("composerEdit") : nullptr;
        auto* send = view ? view->findChild<QWidget*>("sendButton") : nullptr;
        if (!composer || !send)
            return false;
        const qsizetype before = customer->_messages.size();
        customer->_message->setText(text);
        return click(send) && QTest::qWaitFor([&] {
                   return customer->_messages.size() > before &&
                          customer->_message->text().isEmpty();
               });
    }

    // The conversation as the server holds it, oldest first.
    QList<qint64> serverIds() {
        QList<qint64> ids;
        const QJsonArray all =
            server.api().get(QStringLiteral("/conversations/%1/messages").arg(id), owner).array();
        for (const QJsonValue& message : all)
            ids << message.toObject().value("id").toInteger();
        return ids;
    }

    // The bodies the chat page shows, top to bottom.
    QStringList shownBodies() const {
        QStringList bodies;
        ChatView* view = chat();
        if (!view)
            return bodies;
        int lastY = -1;
        for (MessageRow* row : view->messageList()->rows()) {
            if (row->y() <= lastY)
                bodies << QStringLiteral("<out of place>");
            lastY = row->y();
            bodies << row->message().value("body").toString();
        }
        return bodies;
    }

    QStringList heldBodies() const {
        QStringList bodies;
        for (const QJsonObject& message : customer->_messages)
            bodies << message.value("body").toString();
        return bodies;
    }
};

const QString kDropped = QStringLiteral("实时消息断开，正在重连（轮询备用）");
const QString kConnected = QStringLiteral("实时消息已连接");

} // namespace

class RealtimeFaultsTest : public QObject {
    Q_OBJECT
private slots:
    // Cut mid-conversation; both sides write while it is down; the poll and the reconnect's
    // catch-up each bring what is missing.
    void aCutChannelLosesAndDoublesNothing() {
        Conversation c;
        QVERIFY(c.begin());
        HomePageState& s = *c.customer;
        QVERIFY(c.peerSays(QStringLiteral("您好，请问需要办理什么服务？")));
        QVERIFY(c.userSays(QStringLiteral("想咨询代理记账")));
        QTRY_COMPARE(c.heldBodies().size(), c.serverIds().size());

        c.relay->setRefusingWebSockets(true);
        c.relay->cutWebSockets();
        QTRY_COMPARE(s._connectionStatus, kDropped);
        QVERIFY(!s._realtimeSocket);
        QTRY_VERIFY(c.relay->webSocketOpenings() >= 3); // it keeps trying, refused each time

        // While the channel is down: the institution writes, the customer answers (the send
        // answer comes back at once), the institution writes again.
        QVERIFY(c.peerSays(QStringLiteral("请提供营业执照")));
        QVERIFY(c.peerSays(QStringLiteral("以及上月账单")));
        QVERIFY(c.userSays(QStringLiteral("好的，稍后发送")));
        QVERIFY(c.peerSays(QStringLiteral("收到")));
        // A poll pass brings the institution's messages, each in its place.
        QVERIFY(finish(s._poll()));
        QCOMPARE(idsOf(s._messages), c.serverIds());
        QCOMPARE(lastOf(c.heldBodies(), 4),
                 (QStringList{"请提供营业执照", "以及上月账单", "好的，稍后发送", "收到"}));

        // More while still down, this time caught up by the reconnect alone.
        QVERIFY(c.peerSays(QStringLiteral("费用是每月三百元")));
        QVERIFY(c.userSays(QStringLiteral("可以")));
        QVERIFY(c.peerSays(QStringLiteral("请确认报价")));
        c.relay->setRefusingWebSockets(false);
        QTRY_VERIFY_WITH_TIMEOUT(s._realtimeSocket, 10000);
        QTRY_COMPARE(s._connectionStatus, kConnected);
        QTRY_COMPARE(idsOf(s._messages), c.serverIds());
        QCOMPARE(lastOf(c.heldBodies(), 3),
                 (QStringList{"费用是每月三百元", "可以", "请确认报价"}));

        // The next poll and a pushed message after the reconnect double nothing.
        QVERIFY(finish(s._poll()));
        QVERIFY(c.peerSays(QStringLiteral("已发送报价")));
        QTRY_COMPARE(c.heldBodies().last(), QStringLiteral("已发送报价"));
        QVERIFY(finish(s._poll()));
        QCOMPARE(idsOf(s._messages), c.serverIds());
        QTRY_COMPARE(c.shownBodies(), c.heldBodies());
        QCOMPARE(c.server.server().realtimeConnectionCount(), 1);
    }

    // The new socket would open only after the program's limit, with a message the server
    // pushed into it meanwhile: the program gives it up at its limit (the server's socket
    // goes with it), the waits keep growing, and the message still arrives, once.
    void aLateOpeningIsClosedAndTheBackOffGoesOn() {
        Conversation c;
        QVERIFY(c.begin());
        HomePageState& s = *c.customer;
        // Seconds as they are, and a limit long enough for the test to see the server holding
        // the socket however slow the machine; the opening would come well after it.
        s._realtimeLimits.connect = std::chrono::milliseconds(3000);
        s._realtimeLimits.second = std::chrono::milliseconds(1000);
        c.relay->holdWebSocketAnswers(8000);
        c.relay->cutWebSockets();
        QTRY_COMPARE(s._connectionStatus, kDropped);
        // The server has taken the new socket; the program has not seen it open yet.
        QTRY_VERIFY_WITH_TIMEOUT(c.relay->webSocketOpenings() == 2 &&
                                     c.server.server().realtimeConnectionCount() == 1,
                                 10000);
        QVERIFY(c.peerSays(QStringLiteral("在吗？")));
        QTRY_COMPARE_WITH_TIMEOUT(s._reconnectAttempts, 2, 10000);
        QVERIFY(s._reconnectTimer && s._reconnectTimer->isActive());
        QCOMPARE(s._reconnectTimer->interval(), 4000);
        QVERIFY(!s._realtimeConnecting);
        // The socket is closed with what it carried, never adopted.
        QTRY_COMPARE(c.server.server().realtimeConnectionCount(), 0);
        QVERIFY(!s._realtimeSocket);
        QCOMPARE(s._connectionStatus, kDropped);
        QVERIFY(!c.heldBodies().contains(QStringLiteral("在吗？")));

        QVERIFY(finish(s._poll()));
        QCOMPARE(c.heldBodies().count(QStringLiteral("在吗？")), 1);
        QCOMPARE(idsOf(s._messages), c.serverIds());

        // The next try opens in time and catches up without doubling.
        c.relay->holdWebSocketAnswers(0);
        QVERIFY(c.peerSays(QStringLiteral("请回复")));
        QTRY_VERIFY_WITH_TIMEOUT(s._realtimeSocket, 15000);
        QTRY_COMPARE(s._connectionStatus, kConnected);
        QTRY_COMPARE(idsOf(s._messages), c.serverIds());
        QCOMPARE(c.heldBodies().count(QStringLiteral("在吗？")), 1);
        QCOMPARE(c.heldBodies().count(QStringLiteral("请回复")), 1);
        QCOMPARE(s._reconnectAttempts, 0);
        QCOMPARE(c.relay->webSocketOpenings(), 3);
        QCOMPARE(c.server.server().realtimeConnectionCount(), 1);
        QTRY_COMPARE(c.shownBodies(), c.heldBodies());
    }
};

QTEST_MAIN(RealtimeFaultsTest)
#include "realtime_faults_test.moc"
