// The realtime channel against the test backend's WebSocket.
#include "../chat/chat_test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>

using namespace yvn;
using namespace yvn::test;

class RealtimeTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithBearerAndAnswersReady() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(openConversation7(f, chatMessages({1, 2})));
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
        // A second call while open starts nothing new.
        f.state->_connectRealtime();
        QTest::qWait(50);
        QCOMPARE(f.backend.webSocketHandshakes().size(), 1);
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
        QVERIFY(connectRealtime(f));
        const int loads = f.backend.countOf("/api/conversations");
        const int frames = f.backend.receivedFrames().size();

        f.backend.sendFrame(frame);
        // A marker frame afterwards: once it is handled, the frame under test was too.
        f.backend.sendFrame({{"type", "sync"}, {"conversation_id", 7}, {"messages", QJsonArray{}}});
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + listLoads + 1);
        QTest::qWait(50);
        QCOMPARE(messageIds(*f.state), ids);
        QCOMPARE(f.backend.receivedFrames().size() - frames, syncsSent);
        if (syncsSent)
            QCOMPARE(f.backend.receivedFrames().last().value("after_id").toInt(), 2);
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
        QVERIFY(connectRealtime(f));
        const int loads = f.backend.countOf("/api/conversations");
        f.backend.sendText(text);
        f.backend.sendFrame({{"type", "unread"}}); // handled after the one under test
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + 1);
        QTest::qWait(50);
        QCOMPARE(f.backend.countOf("/api/conversations"), loads + 1);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 2}));
        QVERIFY(f.state->_realtimeSocket); // the channel stays open
    }

    void reconnectDelaysGrowUntilAnOpenResetsThem() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_realtimeLimits.second = std::chrono::milliseconds(20);
        f.backend.requireWebSocketToken("another-token"); // every opening is refused
        f.state->_connectRealtime();
        QList<int> waits;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QTRY_VERIFY(f.backend.webSocketHandshakes().size() == attempt &&
                        f.state->_reconnectTimer && f.state->_reconnectTimer->isActive());
            waits << f.state->_reconnectTimer->interval();
        }
        QCOMPARE(waits, (QList<int>{40, 80, 160}));
        QCOMPARE(f.state->_reconnectAttempts, 3);

        f.backend.requireWebSocketToken("token-1");
        QTRY_VERIFY(f.state->_realtimeSocket);
        QCOMPARE(f.state->_reconnectAttempts, 0);
        f.backend.closeWebSockets();
        QTRY_COMPARE(f.state->_connectionStatus,
                     QStringLiteral("实时消息断开，正在重连（轮询备用）"));
        QVERIFY(!f.state->_realtimeSocket);
        QTRY_VERIFY(f.state->_reconnectTimer->isActive());
        QCOMPARE(f.state->_reconnectTimer->interval(), 40);
        QTRY_VERIFY(f.state->_realtimeSocket);
    }

    void delaysStopAtThirtySeconds() {
        StateFixture f;
        QVERIFY(f.startState());
        QList<qint64> seconds;
        for (int attempts : {-1, 0, 1, 2, 3, 4, 5, 40})
            seconds << f.state->_reconnectDelay(attempts).count() / 1000;
        QCOMPARE(seconds, (QList<qint64>{2, 2, 4, 8, 16, 30, 30, 30}));
    }

    void anOpeningAfterItsLimitIsClosed() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_realtimeLimits.connect = std::chrono::milliseconds(100);
        f.state->_realtimeLimits.second = std::chrono::milliseconds(5000); // no retry meanwhile
        f.backend.delayWebSocketOpen(400);
        QSignalSpy opened(&f.backend, &TestBackend::webSocketConnected);
        f.state->_connectRealtime();
        QTRY_VERIFY(f.state->_reconnectTimer && f.state->_reconnectTimer->isActive());
        QVERIFY(!f.state->_realtimeConnecting);
        QCOMPARE(f.state->_reconnectTimer->interval(), 10000);
        QTRY_COMPARE(opened.size(), 1);
        QTRY_COMPARE(f.backend.openWebSockets(), 0);
        QVERIFY(!f.state->_realtimeSocket);
        QCOMPARE(f.state->_reconnectAttempts, 1);
    }
};

QTEST_MAIN(RealtimeTest)
#include "realtime_test.moc"
