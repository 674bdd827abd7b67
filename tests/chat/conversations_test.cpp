// Loading, opening and starting conversations, and the "消息" page.
#include "chat/choice_dialog.h"
#include "chat/conversation_card.h"
#include "chat/conversations_view.h"
#include "chat_test_support.h"
#include "gui_driver.h"
#include "shell/frame_page.h"
#include "shell/page_frame.h"
#include "ui/elided_label.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// Drives the home page state and its conversation widgets against a fake backend whose answers,
// errors and delays each test sets per method and path. Asynchronous calls are started, waited for
// by their done flag, and then judged by the state's conversations, messages and notices and by
// the requests the backend recorded. Several tests let calls overlap on purpose, so that a slow
// answer arrives after a newer call or a logout. The widget tests change the same state and expect
// the shown page to follow.
QStringList titles(ConversationsView& view) {
    QStringList list;
    for (ConversationCard* card : view.cards())
        list << card->findChild<ElidedLabel*>("conversationTitle")->text();
    return list;
}

// Finds a button of the open choice dialog by its exact text. It returns null while no dialog is
// open or no label matches, so it can be polled with QTRY_VERIFY. The text compared is the
// button's own, in which an ampersand is doubled.
QPushButton* option(const QString& label) {
    auto* dialog = openDialog<ChoiceDialog>();
    if (!dialog)
        return nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>("choiceOption"))
        if (button->text() == label)
            return button;
    return nullptr;
}

} // namespace

// Each test builds its own StateFixture, so no answers, login or conversations carry over. Answers
// have to be registered before the call that asks for them.
class ConversationsTest : public QObject {
    Q_OBJECT
private slots:
    void theNewestOverlappingLoadWins() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        int calls = 0;
        f.backend.on("GET", "/api/conversations", [&calls](const RecordedRequest&) {
            // The first answer is slow and older; it must not overwrite the second.
            return ++calls == 1 ? Reply::json(QJsonArray{conversationRecord(1)}).after(300)
                                : Reply::json(QJsonArray{conversationRecord(2)});
        });
        auto older = start(f.state->_loadConversations());
        // Waits until the first request has reached the backend, so that it surely gets the slow
        // answer and the second call the quick one.
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), 1);
        auto newer = start(f.state->_loadConversations());
        // Both have to finish before the check: the older answer must really have arrived to show
        // that it was dropped.
        QTRY_VERIFY(older->done && newer->done);
        QCOMPARE(f.state->_conversations.size(), 1);
        QCOMPARE(f.state->_conversations[0].value("id").toInt(), 2);
    }

    void anAnswerAfterLogoutFillsNothing() {
        StateFixture f;
        f.backend.on("POST", "/api/logout", Reply::json(QJsonObject{}));
        // The 300 ms delays keep both answers on their way while the logout is started below.
        f.backend.on("GET", "/api/conversations",
                     Reply::json(QJsonArray{conversationRecord(1)}).after(300));
        f.backend.on("GET", "/api/conversations/7/messages",
                     Reply::json(chatMessages({1})).after(300));
        QVERIFY(f.startState());
        logIn(*f.state);
        auto list = start(f.state->_loadConversations());
        auto open = start(f.state->_openConversation(conversationRecord(7)));
        auto out = start(f.state->_logout());
        QTRY_VERIFY(list->done && open->done && out->done);
        // Gives work that is still queued after the three calls a moment to run, so a late write
        // to the state would be seen.
        QTest::qWait(50);
        QVERIFY(f.state->_conversations.isEmpty());
        QVERIFY(f.state->_messages.isEmpty());
        QVERIFY(!f.state->_activeConversation);
    }

    // An answer that is valid JSON but not a list (a gateway's or an old backend's object)
    // is a failure: neither the conversation list nor the open chat is emptied by it, and
    // the poll still refreshes what it can.
    void anAnswerThatIsNoListEmptiesNothing() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations",
                     Reply::json(QJsonArray{conversationRecord(7), conversationRecord(8)}));
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(chatMessages({1, 2})));
        QVERIFY(f.startState());
        logIn(*f.state);
        auto open = start(f.state->_openConversation(conversationRecord(7)));
        QTRY_VERIFY(open->done);
        // The list was never loaded by the test itself: opening a conversation refreshes it too,
        // and that is finished when the open is done.
        QCOMPARE(f.state->_conversations.size(), 2);
        QCOMPARE(f.state->_messages.size(), 2);

        const QJsonObject notAList{{"status", "ok"}};
        f.backend.on("GET", "/api/conversations", Reply::json(notAList));
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(notAList));
        auto load = start(f.state->_loadConversations());
        QTRY_VERIFY(load->done);
        // Loading the list hands the failure to its caller through error, while the conversations
        // loaded before stay.
        QVERIFY(load->error);
        QCOMPARE(f.state->_conversations.size(), 2);

        // Forgets the earlier requests, so the counts below cover the poll pass alone.
        f.backend.clearRequests();
        auto pass = start(f.state->_poll());
        QTRY_VERIFY(pass->done);
        // Each of the two paths is asked once although both answers are unusable: a failure of one
        // does not keep the pass from trying the other.
        QCOMPARE(f.backend.countOf("/api/conversations/7/messages"), 1);
        QCOMPARE(f.backend.countOf("/api/conversations"), 1);
        QCOMPARE(f.state->_messages.size(), 2);
        QCOMPARE(f.state->_conversations.size(), 2);

        // Opening the chat again says so and keeps no half-filled history.
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto reopen = start(f.state->_openConversation(conversationRecord(7)));
        QTRY_VERIFY(reopen->done);
        // One notice for the whole open, even though the list refresh would get an unusable answer
        // as well.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("服务端返回的数据格式不正确。"));
    }

    void aLaterTapWinsOverASlowerOpen() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}));
        f.backend.on("GET", "/api/conversations/7/messages",
                     Reply::json(chatMessages({1, 2})).after(300));
        f.backend.on("GET", "/api/conversations/8/messages", Reply::json(chatMessages({9}, 8)));
        QVERIFY(f.startState());
        logIn(*f.state);
        auto first = start(f.state->_openConversation(conversationRecord(7)));
        // The page index and the emptied history are checked without waiting: the open switches to
        // the messages page and clears the old chat before any answer arrives.
        QCOMPARE(f.state->_navIndex, 3);
        QVERIFY(f.state->_messages.isEmpty());
        auto second = start(f.state->_openConversation(conversationRecord(8)));
        // Waiting for both lets the slow history of 7 come in after 8 is open; its messages 1 and
        // 2 must not replace message 9.
        QTRY_VERIFY(first->done && second->done);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{9}));
        QCOMPARE(f.state->_activeConversation->value("id").toInt(), 8);
    }

    void customersStartByUserName() {
        StateFixture f;
        // The start is answered with the name 甲所, while the list below gives conversation 7 a
        // different name, so the check on peer_name can tell the two apart.
        f.backend.on("POST", "/api/conversations", Reply::json(conversationRecord(7, "甲所")));
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(f.startState());
        logIn(*f.state);
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(chatMessages({1})));
        // This call is not awaited, so the test waits for its result, the loaded history of
        // conversation 7.
        f.state->_consultInstitution("inst_a");
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1}));
        // Starting and listing use the same path, so the method shows that the first request was
        // the start and not a list refresh.
        QCOMPARE(f.backend.requestsTo("/api/conversations").first().method, QByteArray("POST"));
        QCOMPARE(f.backend.requestsTo("/api/conversations").first().json(),
                 (QJsonObject{{"peer_username", "inst_a"}}));
        // The open conversation keeps the record from the start's answer and is not replaced by
        // the one in the list.
        QCOMPARE(f.state->_activeConversation->value("peer_name").toString(), "甲所");
        QCOMPARE(f.state->_page(), FramePage::Chat);
    }

    void aRefusedStartShowsTheServersText() {
        StateFixture f;
        f.backend.on("POST", "/api/conversations", Reply::error(404, "无法与该账号发起会话"));
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_startConversation("nobody"));
        QTRY_VERIFY(run->done);
        // A refusal by the server is dealt with inside the call: it ends without an error, and the
        // user gets the server's text as a notice.
        QVERIFY(!run->error);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("无法与该账号发起会话"));
        QVERIFY(!f.state->_activeConversation);
    }

    // A start answered without a usable conversation id opens nothing (never conversation 0).
    void aMalformedStartOpensNoConversation_data() {
        QTest::addColumn<QJsonValue>("answer");
        // Three ways to lack a usable id: no id at all, an id of 0, and a list where a single
        // record is expected, even though that list holds a valid conversation.
        QTest::newRow("empty object") << QJsonValue(QJsonObject{});
        QTest::newRow("id zero") << QJsonValue(QJsonObject{{"id", 0}, {"peer_name", "甲所"}});
        QTest::newRow("list") << QJsonValue(QJsonArray{conversationRecord(7)});
    }
    void aMalformedStartOpensNoConversation() {
        QFETCH(QJsonValue, answer);
        StateFixture f;
        f.backend.on("POST", "/api/conversations", Reply::json(answer));
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_startConversation("inst_a"));
        QTRY_VERIFY(run->done);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("服务端返回的数据格式不正确。"));
        QVERIFY(!f.state->_activeConversation);
        // An id read from an answer without one would turn into 0, so a request to this path would
        // mean the check was passed over.
        QCOMPARE(f.backend.countOf("/api/conversations/0/messages"), 0);
    }

    void staffOnlyEnterExistingConversations_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<int>("opened");
        // "cust" has customer id 11 in the orders, and conversation 31 has peer 11, so 31 opens.
        // "lonely" has id 12, which no conversation has as its peer; 0 stands for none.
        QTest::newRow("customer with a conversation") << "cust" << 31;
        QTest::newRow("customer with orders only") << "lonely" << 0;
    }
    void staffOnlyEnterExistingConversations() {
        QFETCH(QString, customer);
        QFETCH(int, opened);
        StateFixture f;
        f.backend.on("GET", "/api/conversations",
                     Reply::json(QJsonArray{QJsonObject{{"id", 31}, {"peer_user_id", 11}}}));
        f.backend.on("GET", "/api/conversations/31/messages", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        f.state->_token = "staff-token";
        // The user is set by hand because a staff member needs institution_owner_id besides the
        // provider role.
        f.state->_user = QJsonObject{{"id", 5}, {"role", "provider"}, {"institution_owner_id", 4}};
        f.state->_orders = {{{"customer", QJsonObject{{"username", "cust"}, {"id", 11}}}},
                            {{"customer", QJsonObject{{"username", "lonely"}, {"id", 12}}}}};
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_startConversation(customer));
        QTRY_VERIFY(run->done);
        for (const RecordedRequest& r : f.backend.requestsTo("/api/conversations"))
            QCOMPARE(r.method, QByteArray("GET")); // staff never create one
        if (opened) {
            QCOMPARE(f.state->_activeConversation->value("id").toInt(), opened);
            QCOMPARE(notices.size(), 0);
        } else {
            QVERIFY(!f.state->_activeConversation);
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices[0][0].toString(),
                     QStringLiteral("该客户还没有咨询会话，请从消息列表处理已发起的咨询。"));
        }
    }

    // A long name or last message, with or without spaces, stays on one elided line: the
    // cards keep the list's width and nothing scrolls sideways, for customers and owners.
    void longTextsStayOnOneElidedLine() {
        for (const QString& role : {QStringLiteral("customer"), QStringLiteral("provider")}) {
            StateFixture f;
            QVERIFY(f.startState());
            logIn(*f.state, role);
            ConversationsView view(*f.state);
            view.resize(420, 700);
            view.show();
            // The two texts cover both ways of breaking a line: Chinese characters may wrap
            // between any two, while a run of 120 letters has no place to break and would push the
            // card wider.
            QJsonObject wide = conversationRecord(1, QString(120, QChar(0x673A)), 2);
            wide.insert("last_message", QString(120, QChar(0x8BF7)));
            QJsonObject latin = conversationRecord(2, QString(120, QLatin1Char('n')));
            latin.insert("last_message", QString(120, QLatin1Char('m')));
            f.state->_update([&] { f.state->_conversations = {wide, latin}; });
            QTRY_COMPARE(view.cards().size(), 2);
            // The cards exist before their final layout does; the widths below are meaningful only
            // after the pending layout events have run.
            QTest::qWait(50);
            // A maximum of 0 means there is nothing to scroll to sideways.
            QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
            for (ConversationCard* card : view.cards()) {
                QVERIFY(card->width() <= view.viewport()->width());
                for (const char* name : {"conversationTitle", "conversationPreview"}) {
                    auto* text = card->findChild<ElidedLabel*>(name);
                    const QStringList lines = text->shownLines(text->width());
                    QCOMPARE(lines.size(), 1);
                    // U+2026 is the ellipsis; its presence shows that the text was cut and did not
                    // simply fit.
                    QVERIFY(lines[0].endsWith(QChar(0x2026)));
                }
            }
        }
    }

    void thePageShowsCardsBadgesAndOpensOnTap() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        ConversationsView view(*f.state);
        view.resize(600, 700);
        view.show();
        // A widget counts as visible only when its parents are shown too, so these checks work
        // only after view.show().
        QVERIFY(view.findChild<QLabel*>("conversationsEmpty")->isVisible());
        QVERIFY(view.findChild<QToolButton*>("contactProviderButton")->isVisible());
        QVERIFY(!view.findChild<QLabel*>("assignHint")->isVisible());

        // This record has no peer_name, last_message or unread_count, so its card falls back to
        // the title, shows the opening phrase as its preview and hides the badge.
        QJsonObject noPeer{{"id", 2}, {"title", "标题会话"}, {"peer_user_id", 22}};
        f.state->_update([&] {
            f.state->_conversations = {conversationRecord(1, "甲所", 3), noPeer};
        });
        QTRY_COMPARE(titles(view), (QStringList{"甲所", "标题会话"}));
        ConversationCard* first = view.cards()[0];
        ConversationCard* second = view.cards()[1];
        QCOMPARE(first->findChild<QLabel*>("unreadBadge")->text(), "3");
        QVERIFY(first->findChild<QLabel*>("unreadBadge")->isVisible());
        QVERIFY(!second->findChild<QLabel*>("unreadBadge")->isVisible());
        QCOMPARE(second->findChild<ElidedLabel*>("conversationPreview")->text(), "开始咨询");
        // The total adds up the conversations: 3 for the first and 0 for the one without a count.
        QCOMPARE(f.state->_unreadCount(), 3);

        // A refresh with new counts reuses the cards and follows the server's order.
        f.state->_update([&] {
            f.state->_conversations = {noPeer, conversationRecord(1, "甲所", 0)};
        });
        QTRY_COMPARE(titles(view), (QStringList{"标题会话", "甲所"}));
        // The same pointer in the new place shows that the card was moved and updated, not built
        // again. The variables first and second stay usable below for that reason.
        QCOMPARE(view.cards()[1], first);
        QVERIFY(!first->findChild<QLabel*>("unreadBadge")->isVisible());
        QVERIFY(!view.findChild<QLabel*>("conversationsEmpty")->isVisible());

        f.backend.on("GET", "/api/conversations/2/messages", Reply::json(chatMessages({4}, 2)));
        // Opening refreshes the list, so the backend needs an answer for it as well as for the
        // messages.
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{noPeer}));
        QVERIFY(click(second));
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{4}));
        QCOMPARE(f.state->_activeConversation->value("id").toInt(), 2);
    }

    void ownersSeeTheAssignEntriesOnly() {
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_token = "owner-token";
        // A provider without institution_owner_id counts as an owner, who gets the assign entries
        // in place of the contact button.
        f.state->_user = QJsonObject{{"id", 4}, {"role", "provider"}};
        // Set before the view is built and without a state update, so the view has to fill its
        // cards while it is being constructed.
        f.state->_conversations = {conversationRecord(1)};
        ConversationsView view(*f.state);
        view.show();
        QVERIFY(view.findChild<QLabel*>("assignHint")->isVisible());
        QVERIFY(!view.findChild<QToolButton*>("contactProviderButton")->isVisible());
        QVERIFY(view.cards()[0]->findChild<QToolButton*>("assignStaffButton")->isVisible());
    }

    void contactingAProviderOffersEachInstitutionOnce() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        ConversationsView view(*f.state);
        view.show();
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto* contact = view.findChild<QToolButton*>("contactProviderButton");
        QVERIFY(click(contact));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("当前没有可联系的服务方"));
        // With no services there is nothing to choose from: the notice replaces the dialog, and no
        // empty dialog opens.
        QVERIFY(!openDialog<ChoiceDialog>());

        // Account "a" offers two services under different names. It must appear once, in first
        // place and with the later name, which gives 甲所总部 and then 乙所.
        f.state->_services = {{{"provider_username", "a"}, {"provider_name", "甲所"}},
                              {{"provider_username", "b"}, {"provider_name", "乙所"}},
                              {{"provider_username", "a"}, {"provider_name", "甲所总部"}}};
        f.backend.on("POST", "/api/conversations", Reply::json(conversationRecord(7, "乙所")));
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        f.backend.on("GET", "/api/conversations/7/messages", Reply::json(QJsonArray{}));
        QVERIFY(click(contact));
        QTRY_VERIFY(option("乙所"));
        auto* dialog = openDialog<ChoiceDialog>();
        QStringList labels;
        for (auto* button : dialog->findChildren<QPushButton*>("choiceOption"))
            labels << button->text();
        QCOMPARE(labels, (QStringList{"甲所总部", "乙所"}));
        QVERIFY(click(option("乙所")));
        QTRY_VERIFY(f.state->_activeConversation);
        // The label picks the button, but what is sent is the account behind it, "b". The first
        // request is the start, ahead of any list refresh.
        QCOMPARE(f.backend.requestsTo("/api/conversations").first().json().value("peer_username"),
                 QJsonValue("b"));
    }

    void aProviderNameWithAnAmpersandShowsAsWritten() {
        StateFixture f;
        QVERIFY(f.startState());
        logIn(*f.state);
        ConversationsView view(*f.state);
        view.show();
        f.state->_services = {{{"provider_username", "a"}, {"provider_name", "A&B 财税"}}};
        QVERIFY(click(view.findChild<QToolButton*>("contactProviderButton")));
        ChoiceDialog* dialog = nullptr;
        // QTRY_VERIFY evaluates the expression again until it holds, so the assignment inside it
        // leaves the pointer to the opened dialog in the variable.
        QTRY_VERIFY((dialog = openDialog<ChoiceDialog>()));
        auto* button = dialog->findChild<QPushButton*>("choiceOption");
        // A single "&" would be drawn as an underline under "B" and bind Alt+B.
        QVERIFY(button->shortcut().isEmpty());
        // Qt draws a doubled ampersand as a single one, so the button's text differs from the
        // name; the accessible name keeps the plain spelling for screen readers.
        QCOMPARE(button->text(), QStringLiteral("A&&B 财税"));
        QCOMPARE(button->accessibleName(), QStringLiteral("A&B 财税"));
        // Closes the dialog and waits until it is gone, so it does not outlive the view and the
        // state or turn up in the next test's openDialog.
        dialog->reject();
        QTRY_VERIFY(!openDialog<ChoiceDialog>());
    }

    void theChatReplacesTheSelectedPageUntilBack() {
        StateFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(f.startState());
        // The frame exists before the chat is opened, so it has to follow the state's change of
        // page and not merely show the right one at the start.
        PageFrame frame(*f.state);
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(openConversation7(f, chatMessages({1})));
        QTRY_COMPARE(frame.currentPage()->objectName(), QStringLiteral("chatPage"));
        QVERIFY(click(frame.currentPage()->findChild<QToolButton*>("chatBackButton")));
        // Opening the chat also selected the messages page, so going back lands there and not on
        // the page shown before.
        QTRY_COMPARE(frame.currentPage()->objectName(), QStringLiteral("conversationsPage"));
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1})); // kept until the next open
    }
};

QTEST_MAIN(ConversationsTest)
#include "conversations_test.moc"
