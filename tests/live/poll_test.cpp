// The five-second poll against the test backend.
#include "../chat/chat_test_support.h"

#include <QUrlQuery>

Q_DECLARE_METATYPE(yvn::test::Reply)

using namespace yvn;
using namespace yvn::test;

namespace {

QString afterOf(const RecordedRequest& request) {
    return QUrlQuery(request.query).queryItemValue("after");
}

// The five-second timer stays out of it: each test runs its passes itself and counts what
// they ask, and on a slow machine the timer's own pass would come in between.
void quiet(StateFixture& f) {
    f.state->_pollTimer->stop();
}

} // namespace

class PollTest : public QObject {
    Q_OBJECT
private slots:
    void appendsNewMessagesAfterTheCursorOnce() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(openConversation7(f, chatMessages({1, 2, 3})));
        quiet(f);
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(chatMessages({3, 4})));
        f.backend.clearRequests();
        auto pass = start(f.state->_poll());
        QTRY_VERIFY(pass->done);
        QCOMPARE(afterOf(f.backend.requestsTo("/api/conversations/7/messages").value(0)), "3");
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(f.backend.countOf("/api/conversations"), 1);
        QVERIFY(!f.state->_polling);
    }

    // The user's own send answer lands at the end, yet the peer's earlier message that the
    // client has not seen yet must still come with the next pass, in its place.
    void ownSendDoesNotSkipAnEarlierPeerMessage() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        quiet(f);
        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::json(chatMessage(5, 7, 1, "我的消息")));
        f.state->_message->setText("我的消息");
        auto send = start(f.state->_sendMessage());
        QTRY_VERIFY(send->done);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 5}));

        QJsonArray after1 = chatMessages({4});
        after1.append(chatMessage(5, 7, 1, "我的消息"));
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(after1));
        auto pass = start(f.state->_poll());
        QTRY_VERIFY(pass->done);
        QCOMPARE(afterOf(f.backend.requestsTo("/api/conversations/7/messages").last()), "1");
        // The peer wrote it first: it goes before the user's reply, not after it.
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 4, 5}));
        QCOMPARE(f.state->_messagesAfter(), qint64(5));
    }

    // Own messages not read yet make the poll ask from before them; their newer labels are
    // taken, what is new is added, and the cursor still only moves forward.
    void thePollRefreshesOwnLabelsStillMoving() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QJsonArray initial{chatMessage(1), chatMessage(2, 7, 1), chatMessage(3, 7, 1),
                           chatMessage(4)};
        QJsonObject read = initial[1].toObject();
        read.insert("delivery_status", "read");
        initial[1] = read;
        QVERIFY(openConversation7(f, initial));
        QJsonObject nowRead = chatMessage(3, 7, 1);
        nowRead.insert("delivery_status", "read");
        f.backend.on("GET", "/api/conversations/7/messages",
                     Reply::json(QJsonArray{nowRead, chatMessage(4), chatMessage(6)}));
        auto pass = start(f.state->_poll());
        QTRY_VERIFY(pass->done);
        QCOMPARE(afterOf(f.backend.requestsTo("/api/conversations/7/messages").last()), "2");
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 2, 3, 4, 6}));
        QCOMPARE(f.state->_messages[2].value("delivery_status"), QJsonValue("read"));
        QCOMPARE(f.state->_messagesAfter(), qint64(6));
        // Everything of the user's read: the next pass asks from the cursor again.
        auto next = start(f.state->_poll());
        QTRY_VERIFY(next->done);
        QCOMPARE(afterOf(f.backend.requestsTo("/api/conversations/7/messages").last()), "6");
    }

    void failuresEndThePassByTheirKind_data() {
        QTest::addColumn<Reply>("messages");
        QTest::addColumn<Reply>("list");
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("listLoads");
        QTest::newRow("expired token on the messages")
            << Reply::error(401, "登录已失效") << Reply::json(QJsonArray{}) << true << false << 0;
        QTest::newRow("expired token on the list")
            << Reply::json(QJsonArray{}) << Reply::error(401, "登录已失效") << true << false << 1;
        QTest::newRow("this chat refused, the list still refreshes")
            << Reply::error(404, "会话不存在") << Reply::json(QJsonArray{conversationRecord(8)})
            << false << false << 1;
        QTest::newRow("list refused")
            << Reply::json(QJsonArray{}) << Reply::error(500, "出错了") << false << false << 1;
        QTest::newRow("backend unreachable")
            << Reply::dropped() << Reply::json(QJsonArray{}) << false << true << 0;
    }
    void failuresEndThePassByTheirKind() {
        QFETCH(Reply, messages);
        QFETCH(Reply, list);
        QFETCH(bool, loggedOut);
        QFETCH(bool, unreachable);
        QFETCH(int, listLoads);
        StateFixture f;
        f.backend.on("POST", "/api/logout", Reply::json(QJsonObject{}));
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        quiet(f);
        f.backend.on("GET", "/api/conversations/7/messages", messages);
        f.backend.on("GET", "/api/conversations", list);
        f.backend.clearRequests();
        const QString status = f.state->_connectionStatus;
        // Two ticks at once: the second returns at once, so the session ends once.
        auto first = start(f.state->_poll());
        auto second = start(f.state->_poll());
        QTRY_VERIFY(first->done && second->done);
        QTRY_VERIFY(!f.state->_polling);
        QCOMPARE(f.backend.countOf("/api/conversations"), listLoads);
        QCOMPARE(!f.state->_token.has_value(), loggedOut);
        QTRY_COMPARE(f.backend.countOf("/api/logout"), loggedOut ? 1 : 0);
        QCOMPARE(f.state->_loginNotice.value_or(QString()),
                 loggedOut ? QStringLiteral("登录已过期，请重新登录。") : QString());
        QCOMPARE(f.state->_connectionStatus,
                 unreachable ? QStringLiteral("后台暂不可达，消息会在恢复连接后重试") : status);
        if (listLoads && !loggedOut && list.status == 200)
            QCOMPARE(f.state->_conversations.value(0).value("id").toInt(), 8);
    }

    void aSwitchDuringThePassDropsItsMessages() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        quiet(f);
        f.backend.on("GET", "/api/conversations/7/messages",
                     Reply::json(chatMessages({2})).after(300));
        f.backend.on("GET", "/api/conversations/8/messages", Reply::json(chatMessages({50}, 8)));
        auto pass = start(f.state->_poll());
        QTRY_COMPARE(f.backend.countOf("/api/conversations/7/messages"), 2);
        auto open = start(f.state->_openConversation(conversationRecord(8)));
        QTRY_VERIFY(pass->done && open->done);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{50}));
    }

    void loggedOutPassSendsNothing() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.clearRequests();
        auto pass = start(f.state->_poll());
        QTRY_VERIFY(pass->done);
        QCOMPARE(f.backend.requests().size(), 0);
    }
};

QTEST_MAIN(PollTest)
#include "poll_test.moc"
