// The chat's pure rules: who may do what, the provider choices, labels and titles, and the
// merge of received messages into the open conversation.
#include "chat/chat_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace yvn;

// Runs the chat's pure rule functions on hand-built JSON records, with no window, network or home
// page state. Table tests come in pairs: Qt Test runs the function ending in _data first, then the
// test body once per row, which reads the row back through QFETCH by column name. The merge test
// and the label tests hand in lists that the rules change in place, so they check both the
// returned value and what was left in the arguments.
class ChatRulesTest : public QObject {
    Q_OBJECT
private slots:
    void newMessagesJoinOnceAndMoveTheCursorOnlyForward_data() {
        QTest::addColumn<QList<qint64>>("received");
        QTest::addColumn<bool>("advancesCursor");
        QTest::addColumn<bool>("staleIndex");
        QTest::addColumn<QList<qint64>>("fresh");
        QTest::addColumn<qint64>("cursor");
        // Held: ids 1, 5 and 9 with the cursor at 9.
        using Ids = QList<qint64>;
        // Id 9 is already held, so only 10 and 12 join, and the cursor moves from 9 to the highest
        // id, 12.
        QTest::newRow("complete answer") << Ids{9, 10, 12} << true << false << Ids{10, 12} << 12ll;
        // A push brings one message and says nothing of those before it: 12 joins but the cursor
        // stays at 9, so 10 and 11 can still be asked for.
        QTest::newRow("single push") << Ids{12} << false << false << Ids{12} << 9ll;
        QTest::newRow("lower id caught up") << Ids{3} << true << false << Ids{3} << 9ll;
        QTest::newRow("twice in one answer") << Ids{11, 11} << true << false << Ids{11} << 11ll;
        QTest::newRow("all held") << Ids{1, 5} << true << false << Ids{} << 9ll;
        // The id set is empty although 1, 5 and 9 are held, so 5 must be recognised from the list
        // itself. Only 6 is fresh, and being below 9 it leaves the cursor alone.
        QTest::newRow("stale index") << Ids{5, 6} << true << true << Ids{6} << 9ll;
        QTest::newRow("nothing") << Ids{} << true << false << Ids{} << 9ll;
    }
    void newMessagesJoinOnceAndMoveTheCursorOnlyForward() {
        QFETCH(QList<qint64>, received);
        QFETCH(bool, advancesCursor);
        QFETCH(bool, staleIndex);
        QFETCH(QList<qint64>, fresh);
        QFETCH(qint64, cursor);
        const auto messages = [](const QList<qint64>& ids) {
            JsonList list;
            for (const qint64 id : ids)
                list.append(QJsonObject{{"id", id}, {"conversation_id", 7}});
            return list;
        };
        const JsonList held = messages({1, 5, 9});
        // A stale index is what another writer leaves after replacing the list.
        QSet<qint64> heldIds = staleIndex ? QSet<qint64>{} : QSet<qint64>{1, 5, 9};
        qint64 at = 9;
        // Both heldIds and at are changed by the call; the return value holds just the messages
        // that were new, in the order received.
        const JsonList taken =
            takeNewMessages(held, heldIds, at, messages(received), advancesCursor);
        QCOMPARE(taken, messages(fresh));
        QCOMPARE(at, cursor);
        // After a non-empty answer the index must hold 1, 5, 9 and the fresh ids, which in the
        // stale row shows that it was rebuilt and not merely added to. With nothing received the
        // index is left unchecked.
        if (!received.isEmpty()) {
            QSet<qint64> all{1, 5, 9};
            for (const qint64 id : fresh)
                all.insert(id);
            QCOMPARE(heldIds, all);
        }
    }

    void providerChoicesKeepFirstPlaceAndLastLabel() {
        const JsonList services{
            {{"provider_username", "a"}, {"provider_name", "甲所"}},
            {{"provider_username", "b"}},
            {{"provider_name", "无账号"}},
            {{"provider_username", ""}, {"provider_name", "空账号"}},
            {{"provider_username", "a"}, {"provider_name", "甲所（新）"}},
        };
        // Account "a" occurs twice: it keeps its first place but takes the later name. "b" has no
        // name and shows its user name instead, and records with a missing or empty user name give
        // no choice.
        QCOMPARE(providerChoices(services), (QList<ChoiceOption>{{"a", "甲所（新）"}, {"b", "b"}}));
        QVERIFY(providerChoices({}).isEmpty());
    }

    void staffFindTheCustomersConversation_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("expected"); // conversation id, 0 for none
        QTest::newRow("order and conversation") << "cust" << 31;
        QTest::newRow("order but no conversation") << "lonely" << 0;
        QTest::newRow("no order") << "stranger" << 0;
    }
    void staffFindTheCustomersConversation() {
        QFETCH(QString, username);
        QFETCH(int, expected);
        // The lookup goes from the user name to the customer id in an order, then to the
        // conversation with that peer_user_id. "cust" has ids 11 and 99 here; the first order
        // wins, so the result is conversation 31 and not 30.
        const JsonList orders{
            {{"customer", QJsonObject{{"username", "cust"}, {"id", 11}}}},
            {{"customer", QJsonObject{{"username", "lonely"}, {"id", 12}}}},
            {{"customer", QJsonObject{{"username", "cust"}, {"id", 99}}}},
        };
        const JsonList conversations{{{"id", 30}, {"peer_user_id", 99}},
                                     {{"id", 31}, {"peer_user_id", 11}}};
        const auto found = staffConversationFor(username, orders, conversations);
        QCOMPARE(found ? found->value("id").toInt() : 0, expected);
    }

    void userKinds_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("staff");
        QTest::newRow("customer") << QJsonObject{{"role", "customer"}} << true << false << false;
        // A provider whose institution_owner_id is null is the owner; one with a number there, as
        // in the next row, is staff of that owner.
        QTest::newRow("owner") << QJsonObject{{"role", "provider"},
                                              {"institution_owner_id", QJsonValue()}}
                               << false << true << false;
        QTest::newRow("staff") << QJsonObject{{"role", "provider"}, {"institution_owner_id", 4}}
                               << false << false << true;
    }
    void userKinds() {
        QFETCH(QJsonObject, user);
        QFETCH(bool, customer);
        QFETCH(bool, owner);
        QFETCH(bool, staff);
        QCOMPARE(isCustomer(user), customer);
        QCOMPARE(isInstitutionOwner(user), owner);
        QCOMPARE(isStaffMember(user), staff);
    }

    void labelsAndTitles() {
        QCOMPARE(deliveryLabel("sent"), QStringLiteral("已发送"));
        QCOMPARE(deliveryLabel("delivered"), QStringLiteral("已送达"));
        QCOMPARE(deliveryLabel("read"), QStringLiteral("已读"));
        // An unknown status and a null one both give an empty label, not an error text.
        QCOMPARE(deliveryLabel("failed"), QString());
        QCOMPARE(deliveryLabel(QJsonValue()), QString());
        // The peer's name goes before the title, and the fallback argument is used when the record
        // has neither.
        QCOMPARE(conversationTitle({{"peer_name", "甲"}, {"title", "乙"}}), QStringLiteral("甲"));
        QCOMPARE(conversationTitle({{"title", "乙"}}), QStringLiteral("乙"));
        QCOMPARE(conversationTitle({}, "会话"), QStringLiteral("会话"));
        QCOMPARE(conversationPreview({}), QStringLiteral("开始咨询"));
        QCOMPARE(conversationPreview({{"last_message", "在吗"}}), QStringLiteral("在吗"));
        QCOMPARE(quickReplies(QJsonObject{{"role", "provider"}}).first(),
                 QStringLiteral("您好，请问需要办理什么服务？"));
        QCOMPARE(quickReplies(std::nullopt).first(), QStringLiteral("您好，我想咨询这项服务。"));
        QCOMPARE(reportReasons(), (QStringList{"spam", "harassment", "fraud", "privacy", "other"}));
    }

    void clientMessageIdsAreWhatTheServerTakes() {
        const QString id = clientMessageId(QByteArray::fromHex("fbff00ffeefe10203040506070809a"
                                                               "bc"));
        // The 16 bytes are 128 bits; at 6 bits a character that takes 22 characters when the
        // Base64 padding is left off.
        QCOMPARE(id.size(), 22);
        QCOMPARE(id, QStringLiteral("-_8A_-7-ECAwQFBgcICavA"));
        for (const QChar c : id)
            QVERIFY(c.isLetterOrNumber() || c == '_' || c == '-');
    }

    // Own messages are those of user 1; the held list is 1 (own), 2 (peer), 3 (own), 4 (own).
    void labelsOnlyMoveForward_data() {
        QTest::addColumn<QJsonArray>("received");
        QTest::addColumn<qint64>("delivered"); // a receipt, -1 for none
        QTest::addColumn<qint64>("read");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("changed");
        using S = QStringList;
        const auto m = [](qint64 id, const char* status) {
            return QJsonObject{{"id", id}, {"delivery_status", status}};
        };
        // Message 3 goes from delivered to read and 4 from sent to delivered, while 1 and 2 are
        // not in the answer and keep their status.
        QTest::newRow("poll: held ones move")
            << QJsonArray{m(3, "read"), m(4, "delivered")} << -1ll << -1ll
            << S{"read", "sent", "read", "delivered"} << true;
        // Sent ranks below both read (1) and delivered (3), so neither moves and the call reports
        // no change.
        QTest::newRow("poll: never back") << QJsonArray{m(1, "sent"), m(3, "sent")} << -1ll << -1ll
                                          << S{"read", "sent", "delivered", "sent"} << false;
        // "failed" has no place in the order of statuses, and id 9 is not held: a status refresh
        // never adds a message to the list.
        QTest::newRow("poll: unknown status or id")
            << QJsonArray{m(4, "failed"), m(9, "read")} << -1ll << -1ll
            << S{"read", "sent", "delivered", "sent"} << false;
        QTest::newRow("receipt: read and delivered")
            << QJsonArray{} << 4ll << 3ll << S{"read", "sent", "read", "delivered"} << true;
        // Both marks reach 4 and so cover message 2 as well, but user 2 wrote it, so it stays at
        // sent.
        QTest::newRow("receipt: the peer's own stay")
            << QJsonArray{} << 4ll << 4ll << S{"read", "sent", "read", "read"} << true;
        QTest::newRow("receipt: older than held")
            << QJsonArray{} << 3ll << 1ll << S{"read", "sent", "delivered", "sent"} << false;
    }
    void labelsOnlyMoveForward() {
        QFETCH(QJsonArray, received);
        QFETCH(qint64, delivered);
        QFETCH(qint64, read);
        QFETCH(QStringList, statuses);
        QFETCH(bool, changed);
        const std::optional<QJsonObject> user = QJsonObject{{"id", 1}};
        JsonList held;
        const QList<std::pair<qint64, const char*>> start{
            {1, "read"}, {2, "sent"}, {3, "delivered"}, {4, "sent"}};
        for (const auto& [id, status] : start)
            held.append({{"id", id}, {"sender_id", id == 2 ? 2 : 1}, {"delivery_status", status}});
        JsonList receivedList;
        for (const QJsonValue& value : received)
            receivedList.append(value.toObject());
        // A negative delivered mark picks the poll path, which takes statuses from the received
        // records; otherwise the two marks are applied to the user's own messages up to those ids.
        const bool moved = delivered < 0 ? refreshDeliveryStatus(held, receivedList)
                                         : applyReceipt(held, user, delivered, read);
        QCOMPARE(moved, changed);
        QStringList now;
        for (const QJsonObject& message : held)
            now << message.value("delivery_status").toString();
        QCOMPARE(now, statuses);
    }

    void thePollAsksFromTheOldestOwnMessageNotRead() {
        const std::optional<QJsonObject> user = QJsonObject{{"id", 1}};
        const auto m = [](qint64 id, qint64 sender, const char* status) {
            return QJsonObject{{"id", id}, {"sender_id", sender}, {"delivery_status", status}};
        };
        // The oldest own message not yet read is 9, so the answer is 8, one less, and a request
        // for later ids includes 9 again. Message 7 is also unread but belongs to the peer.
        QCOMPARE(statusRefreshAfter(
                     {m(5, 1, "read"), m(7, 2, "sent"), m(9, 1, "delivered"), m(12, 1, "sent")},
                     user, 12),
                 8);
        // Everything read, or the only one not read is the peer's: the cursor.
        QCOMPARE(statusRefreshAfter({m(5, 1, "read"), m(7, 2, "sent")}, user, 7), 7);
        // A record without a status (nothing to wait for) does not hold the poll back.
        QCOMPARE(statusRefreshAfter({QJsonObject{{"id", 3}, {"sender_id", 1}}}, user, 3), 3);
        // Without a user no message counts as one's own, so the cursor comes back unchanged.
        QCOMPARE(statusRefreshAfter({m(3, 1, "sent")}, std::nullopt, 3), 3);
        // Only the newest messages count: an old one the peer never read is left to receipts.
        JsonList history{m(1, 1, "sent")};
        // Fills the list to exactly kStatusRefreshWindow messages, so own message 1 is still just
        // inside the window and the result is 1 - 1 = 0.
        for (qint64 id = 2; id <= kStatusRefreshWindow; ++id)
            history.append(m(id, 2, "sent"));
        QCOMPARE(statusRefreshAfter(history, user, kStatusRefreshWindow), 0);
        // One message more pushes message 1 out of the window; the rest are the peer's, so the
        // cursor is returned.
        history.append(m(kStatusRefreshWindow + 1, 2, "sent"));
        QCOMPARE(statusRefreshAfter(history, user, kStatusRefreshWindow + 1),
                 kStatusRefreshWindow + 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, below the class.
QTEST_MAIN(ChatRulesTest)
#include "chat_rules_test.moc"
