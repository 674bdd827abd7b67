// Desktop notices of a peer's messages and the unread count of the tray.
#include "chat/chat_notifier.h"
#include "chat_test_support.h"

#include <QSignalSpy>
#include <QWidget>

using namespace yvn;
using namespace yvn::test;

// Each test opens conversation 7, hangs a notifier on the shared state and a window, then pushes
// realtime frames through the fake backend. Whether a notice is raised depends on the window's
// focus, the author and whether the message was seen before.
class ChatNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void peerMessagesRaiseOneNoticeWhileUnfocused() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations",
                     Reply::json(QJsonArray{conversationRecord(7, "甲所", 2)}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        // The window is not shown, so it cannot be active and notices are due.
        QWidget window;
        ChatNotifier notifier(*f.state, &window);
        // The spy stands before the realtime connection, so no early notice is missed.
        QSignalSpy notices(&notifier, &ChatNotifier::notified);
        QVERIFY(connectRealtime(f));
        QTRY_COMPARE(notifier.toolTip(), QStringLiteral("2 条未读消息"));

        // Another conversation's message, the user's own, then one delivered twice.
        QJsonObject other = chatMessage(5, 8, 2, "第一行\n第二行");
        // Conversation 8 is not in the served list and its notice is titled 机构客服, while 7 takes 甲所
        // from its list record. Only the first line of the body is shown.
        f.backend.sendFrame({{"type", "message"}, {"message", other}});
        f.backend.sendFrame({{"type", "message"}, {"message", chatMessage(6, 7, 1)}});
        f.backend.sendFrame({{"type", "message"}, {"message", chatMessage(7, 7, 2, "在吗")}});
        f.backend.sendFrame(
            {{"type", "sync"}, {"conversation_id", 7}, {"messages", chatMessages({7})}});
        // Message 5 belongs to conversation 8 and stays out; 7 came twice but stands once.
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1, 6, 7}));
        // Gives a surplus notice time to show up before the count.
        QTest::qWait(50);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("机构客服"));
        QCOMPARE(notices[0][1].toString(), QStringLiteral("第一行"));
        QCOMPARE(notices[0][2].toLongLong(), 8);
        QCOMPARE(notices[1][0].toString(), QStringLiteral("甲所"));
        QCOMPARE(notices[1][1].toString(), QStringLiteral("在吗"));

        // Clicking the notice brings the window up on that conversation.
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(chatMessages({1, 6, 7})));
        notifier.openNotified();
        // The first request came from opening the conversation in the setup, the second from the
        // click. The latest notice decides, so 7 opens and not 8.
        QTRY_COMPARE(f.backend.countOf("/api/conversations/7/messages"), 2);
        QCOMPARE(f.state->_activeConversation->value("id").toInt(), 7);
    }

    // A notice of the previous account, clicked after the next login, opens nothing.
    void aNoticeEndsWithItsSession() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        QWidget window;
        ChatNotifier notifier(*f.state, &window);
        QSignalSpy notices(&notifier, &ChatNotifier::notified);
        QVERIFY(connectRealtime(f));
        f.backend.sendFrame({{"type", "message"}, {"message", chatMessage(5, 8, 2)}});
        QTRY_COMPARE(notices.size(), 1);

        auto ended = start(f.state->_logout());
        QTRY_VERIFY(ended->done);
        logIn(*f.state, QStringLiteral("customer"));
        // The conversation could be loaded, so a missing answer is not what keeps it closed.
        f.backend.on("GET", "/api/conversations/8/messages", Reply::json(chatMessages({5}, 8)));
        // Opening one sets it at once, before any answer.
        notifier.openNotified();
        QVERIFY(!f.state->_activeConversation);
    }

    void aFocusedWindowGetsNoNotice() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        // The platform may activate a window late; without this wait a notice could be raised
        // rightly and fail the test.
        QTRY_VERIFY(window.isActiveWindow());
        ChatNotifier notifier(*f.state, &window);
        QSignalSpy notices(&notifier, &ChatNotifier::notified);
        QVERIFY(connectRealtime(f));
        f.backend.sendFrame({{"type", "message"}, {"message", chatMessage(2)}});
        // The message must have arrived first, or the zero below would prove nothing.
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1, 2}));
        QTest::qWait(50);
        QCOMPARE(notices.size(), 0);
    }
};

QTEST_MAIN(ChatNotifierTest)
#include "chat_notifier_test.moc"
