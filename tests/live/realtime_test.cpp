// The realtime channel against the test backend's WebSocket.
#include "../chat/chat_test_support.h"
#include "chat/chat_session.h"

#include <QJsonDocument>
#include <QWebSocket>

using namespace yvn;
using namespace yvn::test;

namespace {

// The running connect attempt reaches its limit now, however long the machine took to get
// this far: a short limit could instead run out before the attempt even reached the backend.
void reachConnectLimit(StateFixture& f) {
    f.state->_realtimeConnectTimer->start(0);
}

} // namespace

class RealtimeTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithBearerAndAnswersReady() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(openConversation7(f, chatMessages({1, 2})));
        f.state->_pollTimer->stop(); // the list loads counted below are the channel's
        f.backend.requireWebSocketToken("token-1");
        f.state->_connectRealtime();
        QTRY_VERIFY(f.state->_realtimeSocket);
        QCOMPARE(f.backend.webSocketHandshakes().size(), 1);
        QCOMPARE(f.backend.webSocketHandshakes()[0].header("authorization"),
                 QByteArray("Bearer token-1"));
        QVERIFY(f.state->_connectionStatus != QStringLiteral("实时消息已连接"));
        const int loads = f.backend.countOf("/api/conversations");

        f.backend.sendFrame({{"type", "ready"}});
        QTRY_COMPARE(f.state->_connectionStatus, QStringLiteral("实时消息已连接"));
        // The open conversation catches up from the last id held.
        QTRY_COMPARE(f.backend.receivedFrames().size(), 1);
        QCOMPARE(f.backend.receivedFrames()[0],
                 (QJsonObject{{"type", "sync"}, {"conversation_id", 7}, {"after_id", 2}}));
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + 1);
        // A second call while open starts nothing new: an attempt makes its socket at once.
        const qsizetype sockets = f.state->findChildren<QWebSocket*>().size();
        f.state->_connectRealtime();
        QVERIFY(!f.state->_realtimeConnecting);
        QCOMPARE(f.state->findChildren<QWebSocket*>().size(), sockets);
        QCOMPARE(f.backend.webSocketHandshakes().size(), 1);
    }

    // The next account logs in while the logout of the previous one still waits for the
    // keychain: the new session opens a channel of its own and keeps it once the old logout
    // has finished.
    void aLoginDuringASlowLogoutGetsItsOwnChannel() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        QVERIFY(connectRealtime(f));
        QPointer<QWebSocket> old = f.state->_realtimeSocket;
        f.platform.credentials->removeDelayMs = 1000;

        auto ended = start(f.state->_logout());
        QVERIFY(!ended->done);
        logIn(*f.state);
        f.state->_connectRealtime();
        QTRY_COMPARE(f.backend.webSocketHandshakes().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(ended->done, 15000);
        QPointer<QWebSocket> current = f.state->_realtimeSocket;
        QVERIFY(current);
        QVERIFY(current != old);
        QTRY_COMPARE(current->state(), QAbstractSocket::ConnectedState);
        QTRY_COMPARE(f.backend.openWebSockets(), 1);
        QCOMPARE(f.state->_realtimeSocket, current.data());
    }

    void framesChangeOnlyWhatTheyMay_data() {
        QTest::addColumn<QJsonObject>("frame");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("syncsSent");
        QTest::addColumn<int>("listLoads");
        QTest::newRow("new message of the open conversation")
            << QJsonObject{{"type", "message"}, {"message", chatMessage(3)}}
            << QList<qint64>{1, 2, 3} << 1 << 1;
        QTest::newRow("message already held (poll was first)")
            << QJsonObject{{"type", "message"}, {"message", chatMessage(2)}} << QList<qint64>{1, 2}
            << 0 << 1;
        QTest::newRow("message of another conversation")
            << QJsonObject{{"type", "message"}, {"message", chatMessage(9, 8)}}
            << QList<qint64>{1, 2} << 0 << 1;
        QTest::newRow("sync of the open conversation adds new ids in their places")
            << QJsonObject{{"type", "sync"},
                           {"conversation_id", 7},
                           {"messages", chatMessages({2, 4, 3})}}
            << QList<qint64>{1, 2, 3, 4} << 0 << 1;
        QTest::newRow("sync of another conversation")
            << QJsonObject{{"type", "sync"},
                           {"conversation_id", 8},
                           {"messages", chatMessages({5}, 8)}}
            << QList<qint64>{1, 2} << 0 << 0;
        QTest::newRow("unread") << QJsonObject{{"type", "unread"}} << QList<qint64>{1, 2} << 0 << 1;
        QTest::newRow("unknown type")
            << QJsonObject{{"type", "typing"}} << QList<qint64>{1, 2} << 0 << 0;
    }
    void framesChangeOnlyWhatTheyMay() {
        QFETCH(QJsonObject, frame);
        QFETCH(QList<qint64>, ids);
        QFETCH(int, syncsSent);
        QFETCH(int, listLoads);
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1, 2})));
        f.state->_pollTimer->stop(); // the list loads counted are the frames'
        QVERIFY(connectRealtime(f));
        const int loads = f.backend.countOf("/api/conversations");
        const int frames = f.backend.receivedFrames().size();

        f.backend.sendFrame(frame);
        // A marker frame afterwards: once it is handled, the frame under test was too.
        f.backend.sendFrame({{"type", "sync"}, {"conversation_id", 7}, {"messages", QJsonArray{}}});
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + listLoads + 1);
        QCOMPARE(messageIds(*f.state), ids);
        // A marker of the client's own: once it arrives, every frame it sent before has too.
        f.state->_requestConversationSync(conversationRecord(7));
        QTRY_COMPARE(f.backend.receivedFrames().size() - frames, syncsSent + 1);
        if (syncsSent)
            QCOMPARE(f.backend.receivedFrames().value(frames).value("after_id").toInt(), 2);
    }

    // A receipt moves the user's own labels of the open conversation, and nothing else.
    void receiptsMoveOwnLabelsOfTheOpenConversation() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QJsonArray initial;
        for (int id : {1, 2, 3, 4})
            initial.append(chatMessage(id, 7, id == 2 ? 2 : 1));
        QVERIFY(openConversation7(f, initial));
        QVERIFY(connectRealtime(f));
        const auto statuses = [&] {
            QStringList list;
            for (const QJsonObject& message : f.state->_messages)
                list << message.value("delivery_status").toString();
            return list;
        };
        const auto receipt = [](const QJsonValue& conversation, const QJsonValue& delivered,
                                const QJsonValue& read) {
            return QJsonObject{{"type", "receipt"},
                               {"conversation_id", conversation},
                               {"delivered_up_to", delivered},
                               {"read_up_to", read}};
        };
        // Another conversation's and malformed receipts change nothing; the last one does.
        f.backend.sendFrame(receipt(8, 4, 4));
        f.backend.sendFrame(receipt(7, "4", 4));
        f.backend.sendFrame(receipt(7, QJsonValue(), 4));
        f.backend.sendFrame(receipt(7, 4, 1));
        QTRY_COMPARE(statuses(), (QStringList{"read", "sent", "delivered", "delivered"}));
        f.backend.sendFrame(receipt(7, 4, 3));
        QTRY_COMPARE(statuses(), (QStringList{"read", "sent", "read", "delivered"}));
    }

    void malformedFramesAreDropped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "{type: message";
        QTest::newRow("JSON array") << R"([{"type":"unread"}])";
        QTest::newRow("JSON text") << R"("unread")";
    }
    void malformedFramesAreDropped() {
        QFETCH(QString, text);
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1, 2})));
        f.state->_pollTimer->stop(); // the list loads counted are the frames'
        QVERIFY(connectRealtime(f));
        const int loads = f.backend.countOf("/api/conversations");
        const int started = f.state->_session->part<ChatSession>().conversationsRequestSeq;
        f.backend.sendText(text);
        f.backend.sendFrame({{"type", "unread"}}); // handled after the one under test
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + 1);
        // Loads start as a frame is handled: only the marker's did.
        QCOMPARE(f.state->_session->part<ChatSession>().conversationsRequestSeq - started, 1);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 2}));
        QVERIFY(f.state->_realtimeSocket); // the channel stays open
    }

    void reconnectDelaysGrowUntilAnOpenResetsThem() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_realtimeLimits.second = std::chrono::milliseconds(20);
        f.backend.requireWebSocketToken("another-token"); // refused until the fourth opening
        // Each opening as it reaches the backend, with the wait that led to it (0: none) and
        // the reconnects scheduled so far. Recorded as it happens, so however briefly a wait
        // lasts and however slow the machine, none is missed.
        QList<QList<int>> openings;
        QObject::connect(&f.backend, &TestBackend::webSocketHandshakeReceived, f.state.get(), [&] {
            QTimer* wait = f.state->_reconnectTimer;
            openings << QList<int>{wait ? wait->interval() : 0, f.state->_reconnectAttempts};
            if (openings.size() == 4)
                f.backend.requireWebSocketToken("token-1");
        });
        f.state->_connectRealtime();
        QTRY_VERIFY(f.state->_realtimeSocket);
        QCOMPARE(openings, (QList<QList<int>>{{0, 0}, {40, 1}, {80, 2}, {160, 3}}));
        QCOMPARE(f.state->_reconnectAttempts, 0);

        // A lost channel starts again from the first wait.
        f.backend.closeWebSockets();
        QTRY_COMPARE(openings.size(), 5);
        QCOMPARE(openings.last(), (QList<int>{40, 1}));
        QTRY_VERIFY(f.state->_realtimeSocket);
        QCOMPARE(f.state->_connectionStatus, QStringLiteral("实时消息断开，正在重连（轮询备用）"));
        QCOMPARE(f.state->_reconnectAttempts, 0);
    }

    void delaysStopAtThirtySeconds() {
        StateFixture f;
        QVERIFY(f.startState());
        QList<qint64> seconds;
        for (int attempts : {-1, 0, 1, 2, 3, 4, 5, 40})
            seconds << f.state->_reconnectDelay(attempts).count() / 1000;
        QCOMPARE(seconds, (QList<qint64>{2, 2, 4, 8, 16, 30, 30, 30}));
    }

    // An attempt past its limit is given up for good: its connection is closed rather than
    // left waiting at the server.
    void anAttemptPastItsLimitLeavesNoConnection() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_realtimeLimits.connect = std::chrono::minutes(1);        // reached when told
        f.state->_realtimeLimits.second = std::chrono::milliseconds(5000); // no retry meanwhile
        f.backend.holdWebSocketOpens();
        f.state->_connectRealtime();
        QTRY_COMPARE(f.backend.heldWebSocketOpens(), 1);
        reachConnectLimit(f);
        QTRY_VERIFY(f.state->_reconnectTimer && f.state->_reconnectTimer->isActive());
        QVERIFY(!f.state->_realtimeConnecting);
        QCOMPARE(f.state->_reconnectTimer->interval(), 10000);
        QTRY_COMPARE(f.backend.heldWebSocketOpens(), 0);
        // Were its opening answered now, there is no one left to take it.
        f.backend.releaseWebSocketOpen(0);
        QVERIFY(!f.state->_realtimeSocket);
        QCOMPARE(f.state->_reconnectAttempts, 1);
        QCOMPARE(f.backend.webSocketHandshakes().size(), 1);
    }

    // The first attempt's opening lands late, while the second attempt waits for its own: the
    // second still ends at its limit and the channel tries again, instead of living on the
    // poll for good.
    void aLateOpeningLeavesTheNextAttemptItsLimit() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_realtimeLimits.connect = std::chrono::minutes(1); // reached when told
        f.state->_realtimeLimits.second = std::chrono::milliseconds(50);
        f.backend.holdWebSocketOpens();
        // Each attempt reads its limit as it starts: the third waits past the end of the test.
        QObject::connect(&f.backend, &TestBackend::webSocketHandshakeReceived, f.state.get(), [&] {
            if (f.backend.webSocketHandshakes().size() == 2)
                f.state->_realtimeLimits.connect = std::chrono::minutes(1);
        });
        f.state->_connectRealtime();
        QTRY_COMPARE(f.backend.webSocketHandshakes().size(), 1);
        f.state->_realtimeLimits.connect = std::chrono::milliseconds(1000); // the second's
        reachConnectLimit(f);
        QTRY_COMPARE(f.backend.webSocketHandshakes().size(), 2);

        f.backend.releaseWebSocketOpen(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.webSocketHandshakes().size(), 3, 10000);
        // Only the attempt running keeps a connection; none was adopted.
        QTRY_COMPARE(f.backend.heldWebSocketOpens(), 1);
        QVERIFY(!f.state->_realtimeSocket);
        QCOMPARE(f.state->_reconnectAttempts, 2);
    }
};

QTEST_MAIN(RealtimeTest)
#include "realtime_test.moc"
