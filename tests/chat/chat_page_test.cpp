// The chat page: sending, the message rows, quick replies and moderation.
#include "chat/chat_view.h"
#include "chat/choice_dialog.h"
#include "chat/composer_edit.h"
#include "chat/message_list_view.h"
#include "chat_test_support.h"
#include "gui_driver.h"
#include "ui/people_time.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// A chat page over a logged-in state and a fake backend. The view refers to the state in the base
// class, and as a member of the derived struct it is destroyed first, so it does not outlive that
// state.
struct ChatFixture : StateFixture {
    std::unique_ptr<ChatView> view;

    // Opens conversation 7 before building the view, then waits up to five seconds for one row per
    // message. It suits short histories only: a long one is not built in full until the user
    // scrolls, so the wait would run out and return false.
    bool open(const QJsonArray& initial) {
        backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        if (!openConversation7(*this, initial))
            return false;
        view = std::make_unique<ChatView>(*state);
        view->resize(700, 800);
        view->show();
        return QTest::qWaitFor([&] { return rows().size() == initial.size(); }, 5000);
    }
    // Asks the list anew on each call. Tests keep an earlier result to prove by pointer that a row
    // was kept and not rebuilt.
    QList<MessageRow*> rows() const { return view->messageList()->rows(); }
    // Returns null for an unknown name or another type, and needs the view to be built already.
    template <typename T> T* find(const QString& name) const { return view->findChild<T*>(name); }
};

// Chinese text arrives through the input method, as it does for a user.
QString footerOf(MessageRow* row) {
    return row->findChild<QLabel*>("messageFooter")->text();
}

// Hidden actions are left out, so the result is what the user sees, in menu order.
QStringList menuItems(MessageRow* row) {
    QStringList items;
    for (QAction* action : row->menu()->actions())
        if (action->isVisible())
            items << action->text();
    return items;
}

// Opens a row's "消息管理" menu as a user would and chooses the item.
bool chooseFromMenu(MessageRow* row, const QString& item) {
    if (!click(row->findChild<QToolButton*>("messageMenuButton")))
        return false;
    // The menu opens through the event loop, and its action geometry is only of use once it is
    // shown.
    if (!QTest::qWaitFor([row] { return row->menu()->isVisible(); }, 5000))
        return false;
    for (QAction* action : row->menu()->actions()) {
        // An entry that exists but is hidden does not count, so the caller gets false just as for
        // an unknown text.
        if (action->isVisible() && action->text() == item)
            return click(row->menu(), row->menu()->actionGeometry(action).center());
    }
    return false;
}

} // namespace

// The tests drive real widgets with clicks and keys, let the fake backend answer, and then compare
// three things: the rows on the page, the lists in the state and the requests that went out. Page
// updates come later through the event loop, which is why most checks after an action are retried
// and the plain ones follow a retried one.
class ChatPageTest : public QObject {
    Q_OBJECT
private slots:
    void sendingClearsOnlyWhatWasSentAndAppendsOnce() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1})));
        QVERIFY(connectRealtime(f));
        f.backend.on("POST", "/api/conversations/7/messages", [&f](const RecordedRequest& request) {
            QJsonObject stored = chatMessage(2, 7, 1, "你好");
            // The answer and the realtime copy carry the id the client made up, which ties both to
            // the bubble already on the page. Without it the text could stand there twice.
            stored.insert("client_message_id", request.json().value("client_message_id"));
            // The realtime copy of the same message overtakes the send answer.
            f.backend.sendFrame({{"type", "message"}, {"message", stored}});
            // The delay keeps the send open while the frame arrives, so the order of the two is
            // certain.
            return Reply::json(stored).after(200);
        });
        auto* composer = f.find<ComposerEdit>("composerEdit");
        composer->setFocus();
        // The blanks at both ends are there to be trimmed: the body sent below is 你好 alone.
        typeText(composer, "  你好 ");
        QVERIFY(click(f.find<QToolButton>("sendButton")));
        // The text leaves the composer for the chat at once; what is typed next stays.
        QTRY_COMPARE(f.rows().size(), 2);
        QVERIFY(composer->toPlainText().isEmpty());
        typeText(composer, "还有");
        // Waits for the third request for the conversation list, so the checks below look at a
        // later state than the bubble shown at once.
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), 3);
        const QJsonObject sent =
            f.backend.requestsTo("/api/conversations/7/messages").last().json();
        QCOMPARE(sent.value("body"), QJsonValue("你好"));
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{22}$")
                    .match(sent.value("client_message_id").toString())
                    .hasMatch());
        // Message 2 came by two ways and must stand once, with nothing left pending.
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 2}));
        QVERIFY(f.state->_pendingMessages.isEmpty());
        QCOMPARE(composer->toPlainText(), QStringLiteral("还有"));
        QTRY_COMPARE(f.rows().size(), 2);
        QCOMPARE(footerOf(f.rows()[1]), QStringLiteral("2024年5月1日 已发送"));
    }

    // Follows the day lines through three states: a first load, a message added on the same day,
    // and a message after midnight. In each the rows built earlier must be kept and only their
    // texts may change.
    void aDayLineStandsBeforeEachDaysFirstMessage() {
        ChatFixture f;
        // The state is started before the page opens because the clock has to be set first; the
        // messages are dated from it.
        QVERIFY(f.startState());
        // The clock's local noon; messages from the day before yesterday to now.
        const QDateTime noon(QDateTime::fromMSecsSinceEpoch(f.platform.clock->now / 1000).date(),
                             QTime(12, 0));
        f.platform.clock->now = noon.toMSecsSinceEpoch() * 1000;
        const auto at = [&](int id, const QDateTime& time) {
            QJsonObject message = chatMessage(id);
            // Times are written with an offset of eight hours whatever the local zone is, so the
            // page has to convert them before it picks a day.
            message["created_at"] = time.toOffsetFromUtc(8 * 3600).toString(Qt::ISODate);
            return message;
        };
        const QDateTime twoDaysAgo = noon.addDays(-2);
        // A time that cannot be parsed is shown as it came and starts no day of its own.
        QJsonObject unreadable = chatMessage(4);
        unreadable["created_at"] = "稍早";
        QVERIFY(f.open(QJsonArray{at(1, twoDaysAgo), at(2, twoDaysAgo.addSecs(60)),
                                  at(3, noon.addDays(-1)), unreadable, at(5, noon.addSecs(-600))}));
        // A dash marks a row whose day line is hidden, so one list shows both where lines stand
        // and what they say.
        const auto dayLines = [&f] {
            QStringList lines;
            for (MessageRow* row : f.rows())
                lines << (row->findChild<QLabel*>("messageDayLine")->isVisible()
                              ? row->dayLine()
                              : QStringLiteral("-"));
            return lines;
        };
        // Messages 1 and 2 share a day, so only the first has a line. Message 4 has no readable
        // day, and 5 still gets its line because it is the first of today.
        QCOMPARE(dayLines(), (QStringList{peopleDay(twoDaysAgo.date(), noon.date()), "-", "昨天",
                                          "-", "今天"}));
        QCOMPARE(footerOf(f.rows()[2]), QStringLiteral("昨天 12:00"));
        QCOMPARE(footerOf(f.rows()[3]), QStringLiteral("稍早"));

        // Another message of today adds its row and no line; the others stay the same rows.
        const QList<MessageRow*> before = f.rows();
        // The change goes through _update so that the page hears of it; a bare append to the list
        // would not announce itself.
        f.state->_update([&] { f.state->_messages.append(at(6, noon.addSecs(-60))); });
        QTRY_COMPARE(f.rows().size(), 6);
        // Compares pointers: the five older rows must be the same widgets, not equal new ones.
        QCOMPARE(f.rows().mid(0, 5), before);
        QCOMPARE(dayLines().last(), QStringLiteral("-"));

        // Past midnight the same rows read their days and times again.
        f.platform.clock->advanceSeconds(24 * 3600);
        f.state->_update([&] { f.state->_messages.append(at(7, noon.addDays(1))); });
        QTRY_COMPARE(f.rows().size(), 7);
        QCOMPARE(dayLines(),
                 (QStringList{peopleDay(twoDaysAgo.date(), noon.date().addDays(1)), "-",
                              peopleDay(noon.date().addDays(-1), noon.date().addDays(1)), "-",
                              "昨天", "-", "今天"}));
        QCOMPARE(footerOf(f.rows()[4]), QStringLiteral("昨天 11:50"));
        QCOMPARE(f.rows().mid(0, 5), before);
    }

    // The text is taken out of the composer when sent, so a refusal has to undo that: the bubble
    // goes, the text comes back and the notice shows the server's own words.
    void aRefusedSendGivesTheTextBack() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        QVERIFY(f.find<QLabel>("chatEmpty")->isVisible());
        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::error(403, "已屏蔽该用户，无法继续发送消息"));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        f.state->_message->setText("请回复");
        QVERIFY(click(f.find<QToolButton>("sendButton")));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("已屏蔽该用户，无法继续发送消息"));
        QCOMPARE(f.find<ComposerEdit>("composerEdit")->toPlainText(), QStringLiteral("请回复"));
        QVERIFY(f.state->_messages.isEmpty());
        // Refused is final: nothing waits to be sent again.
        QVERIFY(f.state->_pendingMessages.isEmpty());
        // The hint for an empty chat returns only after the bubble of the refused text is gone
        // from the page.
        QTRY_VERIFY(f.find<QLabel>("chatEmpty")->isVisible());
    }

    // A failed text is retried after the user left its conversation, and the server refuses
    // it: the text is not lost but waits in the composer of that conversation, before what the
    // user typed meanwhile.
    void aTextRefusedAfterLeavingItsConversationWaitsThere() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1})));
        f.backend.on("POST", "/api/conversations/7/messages", Reply::dropped());
        f.state->_message->setText("材料明天寄出");
        QVERIFY(click(f.find<QToolButton>("sendButton")));
        // A dropped connection leaves the text pending and marked as failed, unlike a refusal,
        // which removes it. The retry below depends on this mark being set first.
        QTRY_VERIFY(!f.state->_pendingMessages.isEmpty() && f.state->_pendingMessages[0].failed);
        f.state->_closeConversation();
        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::error(403, "已屏蔽该用户，无法继续发送消息"));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // The retry works from the pending list, so it runs with no conversation open.
        f.state->_retryPendingMessages();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("已屏蔽该用户，无法继续发送消息"));
        QVERIFY(f.state->_pendingMessages.isEmpty());
        // With its conversation closed the text must not land in the composer now, where it could
        // end up in another chat.
        QCOMPARE(f.state->_message->text(), QString());

        f.state->_message->setText("还有一个问题");
        auto reopened = start(f.state->_openConversation(conversationRecord(7)));
        QTRY_VERIFY(reopened->done);
        // The refused text comes first, then a line break, then what was typed later, so neither
        // overwrites the other.
        QCOMPARE(f.find<ComposerEdit>("composerEdit")->toPlainText(),
                 QStringLiteral("材料明天寄出\n还有一个问题"));
        // Given back once: leaving and opening again adds nothing.
        f.state->_closeConversation();
        auto again = start(f.state->_openConversation(conversationRecord(7)));
        QTRY_VERIFY(again->done);
        QCOMPARE(f.state->_message->text(), QStringLiteral("材料明天寄出\n还有一个问题"));
    }

    // Two texts fail on a broken connection: both wait, in order, as failed bubbles; a click
    // on one sends both again with their first ids, and a deleted one never goes.
    void failedTextsWaitAndGoAgainInOrder() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1})));
        f.backend.on("POST", "/api/conversations/7/messages", Reply::dropped());
        auto* composer = f.find<ComposerEdit>("composerEdit");
        composer->setFocus();
        for (const char* text : {"第一条", "第二条", "第三条"}) {
            typeText(composer, QString::fromUtf8(text));
            QVERIFY(click(f.find<QToolButton>("sendButton")));
        }
        const QString failed = QStringLiteral("发送失败，点击重试");
        // One loaded message and three bubbles that wait.
        QTRY_COMPARE(f.rows().size(), 4);
        QTRY_COMPARE(
            (QStringList{footerOf(f.rows()[1]), footerOf(f.rows()[2]), footerOf(f.rows()[3])}),
            (QStringList{failed, failed, failed}));
        // Only the first was ever tried (each send tries what waits, oldest first): the others
        // wait behind it, so they keep their order.
        QStringList tried;
        // Loading the history uses the same path with GET, so only the POST requests count as
        // attempts.
        for (const RecordedRequest& request : f.backend.requestsTo("/api/conversations/7/messages"))
            if (request.method == "POST")
                tried << request.json().value("client_message_id").toString();
        QVERIFY(!tried.isEmpty());
        const QString firstId = tried[0];
        // Every attempt carried the id of the first text. An attempt with another id would mean
        // that a later text had passed it.
        QCOMPARE(tried.count(firstId), tried.size());
        // A text that never reached the server has nothing to hide or report, so its menu holds
        // these two entries alone.
        QCOMPARE(menuItems(f.rows()[2]), (QStringList{"重试", "删除"}));
        QVERIFY(chooseFromMenu(f.rows()[2], QStringLiteral("删除")));
        QTRY_COMPARE(f.rows().size(), 3);

        // The backend answers again; the user clicks the failed bubble.
        int next = 2;
        QStringList ids;
        f.backend.on(
            "POST", "/api/conversations/7/messages", [&next, &ids](const RecordedRequest& request) {
                const QJsonObject body = request.json();
                ids << body.value("client_message_id").toString();
                // The fake server numbers messages in the order they arrive: 第一条 becomes 2 and 第三条
                // becomes 3. The ids in the state therefore show the order of sending as well.
                QJsonObject stored = chatMessage(next++, 7, 1, body.value("body").toString());
                stored.insert("client_message_id", body.value("client_message_id"));
                return Reply::json(stored, 201);
            });
        QVERIFY(click(f.rows()[1]->findChild<QLabel*>("messageFooter")));
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1, 2, 3}));
        // One click sent both waiting texts, each once, and the deleted 第二条 is not among them.
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids[0], firstId);
        QStringList bodies;
        for (const QJsonObject& message : f.state->_messages)
            bodies << message.value("body").toString();
        QCOMPARE(bodies, (QStringList{"消息1", "第一条", "第三条"}));
        QVERIFY(f.state->_pendingMessages.isEmpty());
        QTRY_COMPARE(footerOf(f.rows().value(2)), QStringLiteral("2024年5月1日 已发送"));
        QCOMPARE(f.rows().size(), 3);
    }

    void enterBreaksTheLineAndCtrlEnterSends() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        f.backend.on("POST", "/api/conversations/7/messages",
                     Reply::json(chatMessage(3, 7, 1, "第一行\n第二行")));
        auto* composer = f.find<ComposerEdit>("composerEdit");
        composer->setFocus();
        typeText(composer, "第一行");
        QTest::keyClick(composer, Qt::Key_Return);
        typeText(composer, "第二行");
        // Leaves time for a send that Return might have started by mistake; without the pause the
        // count below would pass too early.
        QTest::qWait(100);
        QCOMPARE(f.backend.countOf("/api/conversations/7/messages"), 1); // the open load only
        QCOMPARE(f.state->_message->text(), QStringLiteral("第一行\n第二行"));
        // The answer has id 3, and that id in the state shows that the send went through and was
        // stored.
        QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{3}));
        QCOMPARE(f.backend.requestsTo("/api/conversations/7/messages").last().json().value("body"),
                 QJsonValue("第一行\n第二行"));
        QTRY_VERIFY(composer->toPlainText().isEmpty());
    }

    // One long paragraph wraps: the field grows line by line up to four, then scrolls.
    void composerGrowsWithWrappedLines() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        auto* composer = f.find<ComposerEdit>("composerEdit");
        // The height of the empty field is the base. It includes frame and margins, so the
        // expected heights add only whole line heights to it.
        const int oneLine = composer->height();
        const int lineHeight = composer->fontMetrics().lineSpacing();
        // The number of characters that fit on a line depends on the font and the width, so it is
        // measured here instead of fixed.
        const int perLine = composer->viewport()->width() /
                            composer->fontMetrics().horizontalAdvance(QStringLiteral("字"));
        // Also guards the sums below: with very few characters to a line, half a line would round
        // away.
        QVERIFY(perLine > 4);
        // Two and a half lines' worth of characters, no line break.
        composer->setPlainText(QString(perLine * 5 / 2, QChar(0x5B57)));
        // With 20 characters to a line the text has 50, which fill two lines and half of a third:
        // three lines, two more than the base.
        QTRY_COMPARE(composer->height(), oneLine + 2 * lineHeight);
        QCOMPARE(composer->verticalScrollBar()->maximum(), 0);
        composer->setPlainText(QString(perLine * 8, QChar(0x5B57)));
        // Eight lines' worth of text stops at four lines, three more than the base, and the rest
        // is reached by scrolling.
        QTRY_COMPARE(composer->height(), oneLine + 3 * lineHeight);
        QTRY_VERIFY(composer->verticalScrollBar()->maximum() > 0);
        composer->clear();
        QTRY_COMPARE(composer->height(), oneLine);
    }

    // A long message's bubble takes up to two thirds of the list's width before it wraps; a
    // short one stays as narrow as its text.
    void bubblesUseTwoThirdsOfTheWidth() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{chatMessage(1, 7, 2, QString(200, QChar(0x5B57))),
                                  chatMessage(2, 7, 1, QStringLiteral("好的"))}));
        f.view->resize(1000, 800);
        const auto bubbleWidth = [&](int row) {
            return f.rows()[row]->findChild<QWidget*>("messageBubble")->width();
        };
        const int rowWidth = f.rows()[0]->width();
        // Lines break between whole characters, so the bubble may end a little short of its limit.
        // For a row of 900 pixels the limit is 600 and widths from 589 to 600 pass.
        QTRY_VERIFY(bubbleWidth(0) > rowWidth * 2 / 3 - 12);
        QVERIFY(bubbleWidth(0) <= rowWidth * 2 / 3);
        QVERIFY(bubbleWidth(1) < rowWidth / 3);
        // A narrower window narrows the bubble with it.
        f.view->resize(600, 800);
        // The row's width is read again on each try, because row and bubble both change after the
        // resize.
        QTRY_VERIFY(bubbleWidth(0) <= f.rows()[0]->width() * 2 / 3);
        // A range of zero means that no row sticks out sideways, even in the narrow window.
        QTRY_COMPARE(f.view->messageList()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(f.rows()[0]->width() <= f.view->messageList()->viewport()->width());
    }

    // The message menu is an 18-pixel dots icon that still says what it is.
    void messageMenuIsAnIconButton() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1})));
        auto* menu = f.rows()[0]->findChild<QToolButton*>("messageMenuButton");
        // With no text on the button, the tool tip and the accessible name are what tells a user
        // or a screen reader its purpose.
        QVERIFY(menu->text().isEmpty());
        QVERIFY(!menu->icon().isNull());
        QCOMPARE(menu->iconSize(), QSize(18, 18));
        QCOMPARE(menu->toolTip(), QStringLiteral("消息管理"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("消息管理"));
    }

    void blankTextSendsNothing() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        f.state->_message->setText(" \n\t ");
        QVERIFY(click(f.find<QToolButton>("sendButton")));
        QTest::qWait(150);
        // Opening the conversation already sent a GET to this path, so the methods are checked and
        // not the number of requests.
        for (const RecordedRequest& r : f.backend.requestsTo("/api/conversations/7/messages"))
            QCOMPARE(r.method, QByteArray("GET"));
    }

    // Three messages cover the cases: the user's own, the peer's, and one with a file. Author 1 is
    // the user, and whether a message is their own decides the sender label, the delivery status,
    // the menu and the "own" property.
    void rowsShowSenderLabelAndMenuByAuthor() {
        ChatFixture f;
        QJsonObject mineRead = chatMessage(1, 7, 1, "我的");
        mineRead["delivery_status"] = "read";
        QJsonObject theirsRead = chatMessage(2, 7, 2, "机构的");
        // The peer's message is marked read too, yet its footer shows the date alone; the status
        // is only for the user's own messages.
        theirsRead["delivery_status"] = "read";
        QJsonObject withFile = chatMessage(3, 7, 2);
        withFile["attachment"] = QJsonObject{{"id", 9}, {"kind", "file"}, {"filename", "<b>a.pdf"}};
        QVERIFY(f.open(QJsonArray{mineRead, theirsRead, withFile}));
        const auto rows = f.rows();
        QCOMPARE(footerOf(rows[0]), QStringLiteral("2024年5月1日 已读"));
        QCOMPARE(footerOf(rows[1]), QStringLiteral("2024年5月1日"));
        QVERIFY(!rows[0]->findChild<QLabel*>("messageSender")->isVisible());
        QCOMPARE(rows[1]->findChild<QLabel*>("messageSender")->text(), QStringLiteral("机构客服"));
        QCOMPARE(menuItems(rows[0]), (QStringList{"仅从本设备隐藏"}));
        // Reporting is offered for the peer's messages and not for one's own.
        QCOMPARE(menuItems(rows[1]), (QStringList{"仅从本设备隐藏", "举报消息"}));
        // An attachment replaces the body inside the bubble.
        QVERIFY(!rows[2]->findChild<QLabel*>("messageBody"));
        QVERIFY(
            rows[2]->findChild<QWidget*>("messageBubble")->findChild<QWidget*>("chatAttachment"));
        QVERIFY(rows[2]->findChild<QPushButton*>("attachmentFile")->text().contains("a.pdf"));
        QVERIFY(rows[0]->property("own").toBool());
        QVERIFY(!rows[1]->property("own").toBool());
    }

    void appendingAndHidingTouchOnlyTheirRows() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1, 2, 3})));
        const QList<MessageRow*> before = f.rows();
        f.state->_appendMessages({chatMessage(4)}, false);
        QTRY_COMPARE(f.rows().size(), 4);
        // The first three rows must be the same widgets as before the append.
        QCOMPARE(f.rows().mid(0, 3), before);

        f.backend.on("DELETE", "/api/messages/2", Reply::json(QJsonObject{}));
        QVERIFY(chooseFromMenu(before[1], "仅从本设备隐藏"));
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1, 3, 4}));
        QTRY_COMPARE(f.rows().size(), 3);
        QCOMPARE(f.rows()[0], before[0]);
        // The third row moved up one place without being rebuilt. The pointer in before[1] belongs
        // to the removed row and is not used again.
        QCOMPARE(f.rows()[1], before[2]);
        QCOMPARE(f.backend.countOf("/api/messages/2"), 1);
    }

    // Here the history is loaded before the view exists. The view is set up by hand because the
    // fixture's open waits for all rows at once, which a list that builds them in steps does not
    // give.
    void aLongHistoryBuildsRowsAsTheUserScrolls() {
        ChatFixture f;
        QJsonArray many;
        for (int id = 1; id <= 300; ++id)
            many.append(chatMessage(id));
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        QVERIFY(openConversation7(f, many));
        f.view = std::make_unique<ChatView>(*f.state);
        f.view->resize(700, 800);
        f.view->show();
        QTRY_VERIFY(!f.rows().isEmpty());
        QVERIFY(f.rows().size() < 300);
        auto* list = f.view->messageList();
        // Each jump to the end makes the list build more rows, which lengthens the range for the
        // next jump. The bound of 100 rounds ends the loop if the list stops growing.
        for (int i = 0; i < 100 && f.rows().size() < 300; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QTest::qWait(5);
        }
        QCOMPARE(f.rows().size(), 300);
        // The last row holds the last message, so building in steps kept the order.
        QCOMPARE(f.rows().last()->message().value("id").toInt(), 300);
    }

    void aLongHistoryArrivingOnTheShownPageIsBuiltAsTheUserScrolls() {
        // The page is already shown when the conversation opens, so the whole history
        // reaches a list that had every (zero) row built; it must not build them all at once.
        ChatFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        f.view = std::make_unique<ChatView>(*f.state);
        f.view->resize(700, 800);
        f.view->show();
        QJsonArray many;
        for (int id = 1; id <= 300; ++id)
            many.append(chatMessage(id));
        QVERIFY(openConversation7(f, many));
        QTRY_VERIFY(!f.rows().isEmpty());
        QVERIFY(f.rows().size() < 300);
        // A message arriving later while everything shown is built still gets its row.
        auto* list = f.view->messageList();
        for (int i = 0; i < 100 && f.rows().size() < 300; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QTest::qWait(5);
        }
        QCOMPARE(f.rows().size(), 300);
        // By now all 300 rows are built and no scrolling follows, so the new row has to come from
        // the append itself.
        f.state->_appendMessages({chatMessage(301)}, false);
        QTRY_COMPARE(f.rows().size(), 301);
    }

    void reportingAsksForAReason() {
        ChatFixture f;
        QVERIFY(f.open(chatMessages({1})));
        f.backend.on("POST", "/api/reports", Reply::json(QJsonObject{}));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        QVERIFY(chooseFromMenu(f.rows()[0], "举报消息"));
        QTRY_VERIFY(openDialog<ChoiceDialog>());
        QPushButton* fraud = nullptr;
        QStringList codes;
        for (auto* button :
             openDialog<ChoiceDialog>()->findChildren<QPushButton*>("choiceOption")) {
            codes << button->text();
            if (button->text() == "fraud")
                fraud = button;
        }
        // Checks the codes and their order. It also stands before the click on purpose: if "fraud"
        // were missing, the test would end here and not click on a null button.
        QCOMPARE(codes, (QStringList{"spam", "harassment", "fraud", "privacy", "other"}));
        QVERIFY(click(fraud));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("举报已提交，等待运营人员查看"));
        // The report holds the message id, the chosen code and a fixed description; the user is
        // asked for the code only.
        QCOMPARE(f.backend.requestsTo("/api/reports")[0].json(),
                 (QJsonObject{{"message_id", 1},
                              {"reason_code", "fraud"},
                              {"description", "客户端提交的消息举报"}}));
    }

    // Both rows click the same menu entry. Without the peer's id there is nobody to name in the
    // request, so the user gets a hint and nothing is sent.
    void blockingNeedsThePeer_data() {
        QTest::addColumn<bool>("withPeer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("peer known") << true << "已屏蔽该用户，无法继续发送消息";
        QTest::newRow("peer missing") << false << "会话对象信息缺失，请刷新会话列表";
    }
    void blockingNeedsThePeer() {
        QFETCH(bool, withPeer);
        QFETCH(QString, notice);
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        if (!withPeer)
            f.state->_activeConversation->remove("peer_user_id");
        f.backend.on("POST", "/api/blocks", Reply::json(QJsonObject{}));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        QVERIFY(click(f.find<QToolButton>("conversationMenuButton")));
        QMenu* menu = f.view->conversationMenu();
        QTRY_VERIFY(menu->isVisible());
        // The first entry of the conversation menu is the one that blocks.
        QVERIFY(click(menu, menu->actionGeometry(menu->actions()[0]).center()));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), notice);
        QCOMPARE(f.backend.countOf("/api/blocks"), withPeer ? 1 : 0);
        // The id 27 comes from the record of the opened conversation, not from the messages.
        if (withPeer)
            QCOMPARE(f.backend.requestsTo("/api/blocks")[0].json(),
                     (QJsonObject{{"blocked_user_id", 27}}));
        QVERIFY(f.state->_activeConversation); // the conversation stays open
    }

    void aQuickReplyReplacesTheComposer_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("customer") << "customer"
                                  << "请问需要准备哪些材料？";
        QTest::newRow("provider") << "provider"
                                  << "已收到您的资料，正在处理。";
    }
    void aQuickReplyReplacesTheComposer() {
        QFETCH(QString, role);
        QFETCH(QString, phrase);
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        // The role changes after the page was built, so the phrases have to be chosen when the
        // dialog opens.
        f.state->_user->insert("role", role);
        f.state->_message->setText("原来的文字");
        QVERIFY(click(f.find<QToolButton>("quickReplyButton")));
        QPushButton* choice = nullptr;
        // Runs again until the dialog is open and holds the phrase. The lambda returns null while
        // there is no dialog, and the button found is kept in choice for the click.
        QTRY_VERIFY((choice = [&]() -> QPushButton* {
            auto* dialog = openDialog<ChoiceDialog>();
            for (auto* b : dialog ? dialog->findChildren<QPushButton*>("choiceOption")
                                  : QList<QPushButton*>())
                if (b->text() == phrase)
                    return b;
            return nullptr;
        }()));
        QCOMPARE(openDialog<ChoiceDialog>()->findChild<QLabel*>("choiceSubtitle")->text(),
                 QStringLiteral("选择后可编辑，再点击发送"));
        QVERIFY(click(choice));
        // The phrase takes the place of 原来的文字 and is not added to it.
        QTRY_COMPARE(f.find<ComposerEdit>("composerEdit")->toPlainText(), phrase);
        // The single request is the one that loaded the messages.
        QCOMPARE(f.backend.requestsTo("/api/conversations/7/messages").size(), 1); // not sent
    }

    void attachmentButtonsWaitForAnUpload() {
        ChatFixture f;
        QVERIFY(f.open(QJsonArray{}));
        // These three start an upload of their own, so they are disabled while one is running.
        // Text, quick replies and stopping playback do not depend on it and stay usable.
        const QStringList waiting{"pictureButton", "fileButton", "voiceButton"};
        const QStringList always{"quickReplyButton", "sendButton", "stopPlaybackButton"};
        // Sets the flag by hand in place of a real upload, which keeps the waiting state for as
        // long as the checks need it.
        f.state->_update([&] { f.state->_sendingAttachment = true; });
        QTRY_VERIFY(f.find<QProgressBar>("attachmentSpinner")->isVisible());
        for (const QString& name : waiting)
            QVERIFY2(!f.find<QToolButton>(name)->isEnabled(), qPrintable(name));
        for (const QString& name : always)
            QVERIFY2(f.find<QToolButton>(name)->isEnabled(), qPrintable(name));
        f.state->_update([&] { f.state->_sendingAttachment = false; });
        QTRY_VERIFY(!f.find<QProgressBar>("attachmentSpinner")->isVisible());
        // The buttons must come back with the end of the upload, or no further attachment could be
        // sent.
        for (const QString& name : waiting)
            QVERIFY(f.find<QToolButton>(name)->isEnabled());
    }
};

QTEST_MAIN(ChatPageTest)
#include "chat_page_test.moc"
