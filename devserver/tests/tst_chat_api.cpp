// Conversations and messages over HTTP and the realtime channel: who may start, see, send,
// hide, report and block, read state, and the pushes to every socket of each participant.

#include "demo_data.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <limits>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// Keeps the order of the array, so comparing its result with an expected list checks which
// messages came back and in which order. An entry without a numeric id shows up as 0 instead of
// being dropped.
QList<qint64> idsOf(const QJsonArray& messages) {
    QList<qint64> ids;
    for (const QJsonValue& message : messages)
        ids.append(message[QStringLiteral("id")].toInteger());
    return ids;
}

} // namespace

// Each test drives a running server from outside: prepare() logs four roles in, the small helpers
// turn a token into one HTTP call, and RealtimeChannel objects watch what is pushed meanwhile. The
// request helpers hand back the raw ApiResponse without judging it, because many tests want a
// refusal. Listing, loading and syncing are not neutral probes: they move the delivered and read
// state, so the order of calls inside a test is part of what it checks.
class TstChatApi : public ServerTestCase {
    Q_OBJECT

private:
    // These hold login tokens, not account names. The matching user ids below are what the server
    // puts into sender_id and peer_user_id.
    QString m_customer, m_owner, m_staff, m_admin;
    qint64 m_customerId = 0, m_ownerId = 0, m_staffId = 0;

    // The peer is named by username, not by id. A new conversation answers 201 and an existing one
    // 200, so callers that don't care which must accept both, as demoConversation() does.
    ApiResponse start(const QString& token, const QString& peer) {
        return api().post(QStringLiteral("/conversations"),
                          QJsonObject{{QStringLiteral("peer_username"), peer}}, token);
    }
    ApiResponse send(const QString& token, qint64 conversation, const QString& text) {
        return api().post(QStringLiteral("/conversations/%1/messages").arg(conversation),
                          QJsonObject{{QStringLiteral("body"), text}}, token);
    }
    // The id is a QJsonValue rather than a string so that tests can send a number, an object or
    // null. With null the key is still present in the body, while send() leaves it out; both forms
    // have to mean "no id".
    ApiResponse sendWithId(const QString& token, qint64 conversation, const QString& text,
                           const QJsonValue& clientMessageId) {
        return api().post(QStringLiteral("/conversations/%1/messages").arg(conversation),
                          QJsonObject{{QStringLiteral("body"), text},
                                      {QStringLiteral("client_message_id"), clientMessageId}},
                          token);
    }
    // Frames reach a socket in order: once the answer to this sync is in, so is every frame
    // the server sent that socket before it.
    static bool drained(RealtimeChannel& channel, qint64 conversation) {
        // Counted before the request goes out, so an answer to an earlier sync can't be mistaken
        // for this one.
        const int answered = channel.count(QStringLiteral("sync"));
        // Asking for messages after 2147483647 keeps the answer empty. It still counts as reading
        // the conversation: receiptsReachTheSenderLive() relies on the read receipt this causes,
        // so draining a channel changes state for that account.
        channel.sync(conversation, std::numeric_limits<qint32>::max());
        // False means no answer within ten seconds. Callers wrap the call in QVERIFY, since
        // counting frames after a failed drain would prove nothing.
        return QTest::qWaitFor([&] { return channel.count(QStringLiteral("sync")) > answered; },
                               10000);
    }
    // Returns the inner message objects, one for each push of this id, so a message pushed twice
    // gives a list of two. Frames for other messages don't disturb the count.
    static QList<QJsonObject> messageFrames(const RealtimeChannel& channel, qint64 id) {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : channel.all(QStringLiteral("message"))) {
            if (frame[QStringLiteral("message")][QStringLiteral("id")].toInteger() == id)
                found.append(frame[QStringLiteral("message")].toObject());
        }
        return found;
    }
    // Builds the complete expected frame. Tests compare whole objects, so a missing or additional
    // key fails as well as a wrong number. Both numbers are message ids up to which the state
    // holds, and 0 means none yet: receipt(id, 7, 0) says that 7 is delivered and nothing is read.
    static QJsonObject receipt(qint64 conversation, qint64 delivered, qint64 read) {
        return {{QStringLiteral("type"), QStringLiteral("receipt")},
                {QStringLiteral("conversation_id"), conversation},
                {QStringLiteral("delivered_up_to"), delivered},
                {QStringLiteral("read_up_to"), read}};
    }
    // The query is appended as it stands, so it must bring its own "?". A successful load also
    // marks the other side's messages as read for the owner of the token.
    ApiResponse messages(const QString& token, qint64 conversation, const QString& query = {}) {
        return api().get(
            QStringLiteral("/conversations/%1/messages%2").arg(conversation).arg(query), token);
    }
    // Goes through the general send() call, which gets the method by name and the token as a
    // hand-built bearer header.
    ApiResponse hide(const QString& token, qint64 message) {
        return api().send("DELETE", QStringLiteral("/messages/%1").arg(message), {},
                          {{"authorization", "Bearer " + token.toUtf8()}});
    }
    // Gives an empty object when the conversation is not in the caller's list, which is how tests
    // check that it is invisible. Fetching the list also marks the messages in it as delivered to
    // the caller.
    QJsonObject listed(const QString& token, qint64 conversation) {
        for (const QJsonValue& c : api().get(QStringLiteral("/conversations"), token).array()) {
            if (c[QStringLiteral("id")].toInteger() == conversation)
                return c.toObject();
        }
        return {};
    }
    // Starts the customer's conversation with the demo institution, or finds it if it already
    // exists.
    qint64 demoConversation() {
        const ApiResponse started = start(m_customer, DemoAccounts::kInstitution);
        // QVERIFY2 leaves the enclosing function with a bare return, which would not compile in a
        // function that returns a qint64, hence the lambda. A failure is recorded but ends just
        // the lambda; the helper then still returns, with 0 if the answer has no id.
        [&] {
            QVERIFY2(started.status == 201 || started.status == 200, started.raw.constData());
        }();
        return started.object()[QStringLiteral("id")].toInteger();
    }
    // Writes the assignment straight into the database, so the server gets no request that could
    // tell it about the change. A null QVariant takes the assignment away.
    void assignStaff(qint64 conversation, const QVariant& staff) {
        m_server->execSql(
            QStringLiteral("UPDATE conversations SET assigned_staff_id = ? WHERE id = ?"),
            {staff, conversation});
    }

    // Starts without the demo conversation of the quotes and orders: these tests count
    // the demo customer's conversations from none.
    void configure(DevServerConfig& config) override { config.seedTradeDemo = false; }

    // The logins come first because the ids are looked up with the tokens.
    void prepare() override {
        m_customer = m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        m_owner = m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        m_staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        m_admin = m_server->login(DemoAccounts::kAdmin, DemoAccounts::kAdminPassword);
        // Stops here if a login failed; otherwise an empty token would surface later as a puzzling
        // refusal in some unrelated check.
        QVERIFY(!m_customer.isEmpty() && !m_owner.isEmpty() && !m_staff.isEmpty() &&
                !m_admin.isEmpty());
        m_customerId = userIdOf(m_customer);
        m_ownerId = userIdOf(m_owner);
        m_staffId = userIdOf(m_staff);
    }

private slots:
    // Follows one message from "sent" through "delivered" to "read". Each step is triggered by
    // something the owner does, and the customer's next load shows the result, so moving a list or
    // load call changes the expected status.
    void conversationAndReadingState() {
        const ApiResponse first = start(m_customer, DemoAccounts::kInstitution);
        QCOMPARE(first.status, 201);
        const QJsonObject record = first.object();
        const qint64 id = record[QStringLiteral("id")].toInteger();
        QCOMPARE(record[QStringLiteral("peer_user_id")].toInteger(), m_ownerId);
        QCOMPARE(record[QStringLiteral("peer_name")].toString(),
                 QStringLiteral("云帆企业服务（演示）"));
        // The same pair again is the same conversation.
        const ApiResponse again = start(m_customer, DemoAccounts::kInstitution);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object()[QStringLiteral("id")].toInteger(), id);

        // Surrounding spaces and the line break are stripped before storing: "  你好\n" comes back
        // as "你好".
        const ApiResponse sent = send(m_customer, id, QStringLiteral("  你好\n"));
        QCOMPARE(sent.status, 201);
        const QJsonObject message = sent.object();
        QCOMPARE(message[QStringLiteral("body")].toString(), QStringLiteral("你好"));
        QCOMPARE(message[QStringLiteral("conversation_id")].toInteger(), id);
        QCOMPARE(message[QStringLiteral("sender_id")].toInteger(), m_customerId);
        QCOMPARE(message[QStringLiteral("sender_name")].toString(), QStringLiteral("演示客户"));
        // The owner has neither listed the conversation nor opened a channel yet. With an open
        // channel the same answer would say "delivered", as realtimePushesAndSync() checks.
        QCOMPARE(message[QStringLiteral("delivery_status")].toString(), QStringLiteral("sent"));
        QVERIFY(!message.contains(QStringLiteral("attachment")));
        // Nothing is left of this text after trimming, so it is refused. The unread count of 1
        // below also shows that it was not stored.
        QCOMPARE(send(m_customer, id, QStringLiteral(" \n ")).status, 400);

        // The owner sees the customer as the peer, one unread message and its preview.
        QJsonObject ownerView = listed(m_owner, id);
        QCOMPARE(ownerView[QStringLiteral("peer_user_id")].toInteger(), m_customerId);
        QCOMPARE(ownerView[QStringLiteral("peer_name")].toString(), QStringLiteral("演示客户"));
        QCOMPARE(ownerView[QStringLiteral("unread_count")].toInteger(), 1);
        QCOMPARE(ownerView[QStringLiteral("last_message")].toString(), QStringLiteral("你好"));
        // Listed to the owner: delivered; loaded by the owner: read, and nothing unread.
        QCOMPARE(messages(m_customer, id).array()[0][QStringLiteral("delivery_status")].toString(),
                 QStringLiteral("delivered"));
        // Must come after the "delivered" check above, because this load is what turns the status
        // into "read".
        QCOMPARE(messages(m_owner, id).array().size(), 1);
        QCOMPARE(listed(m_owner, id)[QStringLiteral("unread_count")].toInteger(), 0);
        QCOMPARE(messages(m_customer, id).array()[0][QStringLiteral("delivery_status")].toString(),
                 QStringLiteral("read"));

        // "after" answers only later messages, oldest first.
        const qint64 reply =
            send(m_owner, id, QStringLiteral("您好")).object()[QStringLiteral("id")].toInteger();
        const qint64 more =
            send(m_owner, id, QStringLiteral("请讲")).object()[QStringLiteral("id")].toInteger();
        // Counts the owner's two replies; the customer's own message adds nothing to the
        // customer's count.
        QCOMPARE(listed(m_customer, id)[QStringLiteral("unread_count")].toInteger(), 2);
        // A partial load is enough to clear the unread count: the last check of this test finds 0
        // although only the messages after the first were requested.
        const ApiResponse after =
            messages(m_customer, id,
                     QStringLiteral("?after=%1").arg(message[QStringLiteral("id")].toInteger()));
        QCOMPARE(idsOf(after.array()), (QList<qint64>{reply, more}));
        // Nothing lies after the newest message, which is an empty list and not an error. This is
        // the normal case for a client that polls.
        QCOMPARE(messages(m_customer, id, QStringLiteral("?after=%1").arg(more)).array().size(), 0);
        QCOMPARE(messages(m_customer, id, QStringLiteral("?after=-1")).status, 400);
        QCOMPARE(listed(m_customer, id)[QStringLiteral("unread_count")].toInteger(), 0);
    }

    // Each row is a different reason to refuse, yet the test expects the same status and text for
    // all of them. The caller therefore can't learn whether a name is unknown, disabled or an
    // account of another kind.
    void startingIsRefusedNeutrally_data() {
        QTest::addColumn<QString>("caller"); // customer, owner
        QTest::addColumn<QString>("peer");
        QTest::newRow("unknown name") << "customer"
                                      << "no_such_account";
        QTest::newRow("empty name") << "customer"
                                    << "";
        QTest::newRow("self") << "customer" << DemoAccounts::kCustomer;
        QTest::newRow("administrator") << "customer" << DemoAccounts::kAdmin;
        QTest::newRow("staff account") << "customer" << DemoAccounts::kStaff;
        QTest::newRow("disabled institution") << "customer"
                                              << "xihu_ip";
        QTest::newRow("customer to customer") << "customer"
                                              << "second_customer";
        // Refused because this customer has not consulted the institution.
        // staffAndAdminsAndOutsiders() shows the counterpart: with a conversation in place, the
        // same call succeeds.
        QTest::newRow("owner to a new customer") << "owner" << DemoAccounts::kCustomer;
        QTest::newRow("owner to an owner") << "owner"
                                           << "jinghua_caishui";
    }

    // Both database changes are made for each row, whether the row needs them or not.
    void startingIsRefusedNeutrally() {
        QFETCH(QString, caller);
        QFETCH(QString, peer);
        m_server->execSql(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'xihu_ip'"));
        // Without this account the customer-to-customer row would be refused as an unknown name
        // and would not test the role rule. Nobody logs in with it, so the password hash needs no
        // real value.
        m_server->execSql(QStringLiteral(
            "INSERT INTO users(username, display_name, role, password_hash, created_at, updated_at)"
            " VALUES('second_customer', '客户二', 'customer', 'x', 0, 0)"));
        const ApiResponse answer = start(caller == "owner" ? m_owner : m_customer, peer);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.error(), QStringLiteral("无法与该账号发起会话，请确认账号名称。"));
        // A refused start must leave no empty conversation behind, including when the customer was
        // the one addressed by the owner.
        QCOMPARE(api().get(QStringLiteral("/conversations"), m_customer).array().size(), 0);
    }

    // Access is checked in three phases on one conversation: before the staff member is assigned,
    // while assigned, and after the assignment is taken away.
    void staffAndAdminsAndOutsiders() {
        const qint64 id = demoConversation();
        const qint64 message =
            send(m_customer, id, QStringLiteral("在吗")).object()[QStringLiteral("id")].toInteger();
        // Staff and administrators start nothing.
        QCOMPARE(start(m_staff, DemoAccounts::kCustomer).status, 403);
        QCOMPARE(start(m_admin, DemoAccounts::kInstitution).status, 403);
        QCOMPARE(api().get(QStringLiteral("/conversations"), m_admin).array().size(), 0);
        // Once an owner has been consulted, the owner may reach the customer ("联系客户").
        QCOMPARE(start(m_owner, DemoAccounts::kCustomer).object()[QStringLiteral("id")].toInteger(),
                 id);

        const QString other = m_server->login(QStringLiteral("jinghua_caishui"),
                                              DemoAccounts::kOtherInstitutionPassword);
        // Reading, sending and hiding must answer 404 rather than 403, so an outsider can't tell
        // an existing conversation from a missing one. A failed check leaves just this lambda; the
        // test goes on with its next step.
        const auto refusedToAll = [&](const QStringList& tokens) {
            for (const QString& token : tokens) {
                QCOMPARE(messages(token, id).status, 404);
                QCOMPARE(send(token, id, QStringLiteral("x")).status, 404);
                QCOMPARE(hide(token, message).status, 404);
                QVERIFY(listed(token, id).isEmpty());
            }
        };
        // Not assigned: the staff member sees nothing, like another institution or an admin.
        refusedToAll({m_staff, other, m_admin});
        assignStaff(id, m_staffId);
        // For staff the peer is the customer, just as it is for the owner they stand in for.
        QCOMPARE(listed(m_staff, id)[QStringLiteral("peer_user_id")].toInteger(), m_customerId);
        // Assignment opens the earlier history too: this message was sent before the staff member
        // had access.
        QCOMPARE(idsOf(messages(m_staff, id).array()), QList<qint64>{message});
        QCOMPARE(send(m_staff, id, QStringLiteral("我来跟进")).status, 201);
        // Revoked: refused on the very next request, without a new login.
        assignStaff(id, QVariant(QMetaType::fromType<qint64>()));
        refusedToAll({m_staff});
        // The two are the customer's question and the staff reply. The reply outlives the
        // revocation, and none of the refused "x" sends was stored.
        QCOMPARE(messages(m_owner, id).array().size(), 2);
    }

    // A hidden message has to vanish from each way the customer can fetch it: the full load, the
    // "after" load, the list preview and the realtime sync.
    void hidingIsForTheCallerOnly() {
        const qint64 id = demoConversation();
        const qint64 first =
            send(m_owner, id, QStringLiteral("第一条")).object()[QStringLiteral("id")].toInteger();
        const qint64 last =
            send(m_owner, id, QStringLiteral("第二条")).object()[QStringLiteral("id")].toInteger();
        QCOMPARE(hide(m_customer, last).status, 200);
        QCOMPARE(hide(m_customer, last).status, 200); // again: nothing changes
        QCOMPARE(idsOf(messages(m_customer, id).array()), QList<qint64>{first});
        // The hidden message has a higher id than the first, so it would appear here if "after"
        // filtered by id alone.
        QCOMPARE(messages(m_customer, id, QStringLiteral("?after=%1").arg(first)).array().size(),
                 0);
        // The preview falls back to the newest message still visible to this caller.
        QCOMPARE(listed(m_customer, id)[QStringLiteral("last_message")].toString(),
                 QStringLiteral("第一条"));
        // The author keeps both.
        QCOMPARE(idsOf(messages(m_owner, id).array()), (QList<qint64>{first, last}));
        // No message has this id, which separates an unknown message from one that is already
        // hidden, where the answer is 200.
        QCOMPARE(hide(m_customer, last + 100).status, 404);

        RealtimeChannel channel(m_server->port(), m_customer);
        QTRY_COMPARE_WITH_TIMEOUT(channel.count(QStringLiteral("ready")), 1, 5000);
        // Syncing from 0 asks for the whole history, so the absence of the hidden message is due
        // to hiding and not to the starting point.
        channel.sync(id, 0);
        QTRY_COMPARE_WITH_TIMEOUT(channel.count(QStringLiteral("sync")), 1, 5000);
        QCOMPARE(idsOf(channel.last(QStringLiteral("sync"))[QStringLiteral("messages")].toArray()),
                 QList<qint64>{first});
    }

    // The client picks the id, so it can repeat a send whose answer it never got without creating
    // a duplicate. The test checks this in the answer, in the stored messages and in the pushes to
    // the other side.
    void repeatedSendIsStoredOnce() {
        const qint64 id = demoConversation();
        // Opened before the first send, so both sends happen while the owner is listening and a
        // second push would be seen.
        RealtimeChannel owner(m_server->port(), m_owner);
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("ready")), 1, 5000);

        const ApiResponse first = sendWithId(m_customer, id, QStringLiteral("你好"), "c-1_A");
        QCOMPARE(first.status, 201);
        QCOMPARE(first.object()[QStringLiteral("client_message_id")].toString(),
                 QStringLiteral("c-1_A"));
        // The answer to the first send was lost: the same id again is the same message.
        const ApiResponse repeat = sendWithId(m_customer, id, QStringLiteral("你好"), "c-1_A");
        QCOMPARE(repeat.status, 201);
        // The whole answer is compared, so a retry is indistinguishable from the first success,
        // down to the 201 above.
        QCOMPARE(repeat.object(), first.object());
        const qint64 messageId = first.object()[QStringLiteral("id")].toInteger();
        QCOMPARE(idsOf(messages(m_customer, id).array()), QList<qint64>{messageId});
        QCOMPARE(messages(m_owner, id).array()[0][QStringLiteral("client_message_id")].toString(),
                 QStringLiteral("c-1_A"));
        // A duplicate push could still be on its way. Without draining, the count of one below
        // might pass too early.
        QVERIFY(drained(owner, id));
        const QList<QJsonObject> pushed = messageFrames(owner, messageId);
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0][QStringLiteral("client_message_id")].toString(),
                 QStringLiteral("c-1_A"));

        // Unique per sender: the peer may use the same text, another conversation may not.
        const ApiResponse peers = sendWithId(m_owner, id, QStringLiteral("您好"), "c-1_A");
        QCOMPARE(peers.status, 201);
        QVERIFY(peers.object()[QStringLiteral("id")].toInteger() != messageId);
        const qint64 other = start(m_customer, QStringLiteral("jinghua_caishui"))
                                 .object()[QStringLiteral("id")]
                                 .toInteger();
        // Here the id already belongs to a message elsewhere, so returning that message would be
        // misleading and storing a new one would break uniqueness. The answer is a conflict, and
        // nothing is stored.
        QCOMPARE(sendWithId(m_customer, other, QStringLiteral("你好"), "c-1_A").status, 409);
        QVERIFY(messages(m_customer, other).array().isEmpty());
        // Without an id (or with null) every send is a new message, without the key.
        const ApiResponse plain = send(m_customer, id, QStringLiteral("再问一句"));
        QVERIFY(!plain.object().contains(QStringLiteral("client_message_id")));
        QCOMPARE(sendWithId(m_customer, id, QStringLiteral("再问一句"), QJsonValue()).status, 201);
        // The four are the repeated send counted once, the owner's message with the same id, and
        // the two sends without an id.
        QCOMPARE(messages(m_customer, id).array().size(), 4);
    }

    // The rows mark the edges of the format: empty, one character over the limit of 64, characters
    // outside the accepted set, and values that are not strings. "c-1_A" in
    // repeatedSendIsStoredOnce() shows that letters, digits, hyphen and underscore pass.
    void invalidClientMessageIdIsRefused_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("empty") << QJsonValue(QString());
        QTest::newRow("65 characters") << QJsonValue(QString(65, QLatin1Char('a')));
        QTest::newRow("space") << QJsonValue(QStringLiteral("a b"));
        QTest::newRow("dot") << QJsonValue(QStringLiteral("a.b"));
        QTest::newRow("chinese") << QJsonValue(QStringLiteral("消息一"));
        // A number is refused, not converted to the text "12".
        QTest::newRow("number") << QJsonValue(12);
        QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("id"), 1}});
    }

    // An invalid id must fail the whole send. Storing the message without its id would look like
    // success while a retry would create a duplicate.
    void invalidClientMessageIdIsRefused() {
        QFETCH(QJsonValue, value);
        const qint64 id = demoConversation();
        const ApiResponse refused = sendWithId(m_customer, id, QStringLiteral("你好"), value);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.error().contains(QStringLiteral("消息编号")));
        QVERIFY(messages(m_customer, id).array().isEmpty());
        // The longest allowed id is taken.
        QCOMPARE(sendWithId(m_customer, id, QStringLiteral("你好"), QString(64, QLatin1Char('Z')))
                     .status,
                 201);
    }

    // Receipts carry two high-water marks, delivered and read. For the customer's messages they go
    // from (first, 0) to (first, first) and then (second, first); for the owner's answer from
    // (answer, 0) to (answer, answer).
    void receiptsReachTheSenderLive() {
        const qint64 id = demoConversation();
        RealtimeChannel customer(m_server->port(), m_customer);
        QTRY_COMPARE_WITH_TIMEOUT(customer.count(QStringLiteral("ready")), 1, 5000);
        const qint64 first = send(m_customer, id, QStringLiteral("第一条"))
                                 .object()[QStringLiteral("id")]
                                 .toInteger();
        // Proves that the zero below is final: a receipt sent before the sync answer would already
        // have arrived.
        QVERIFY(drained(customer, id));
        QCOMPARE(customer.count(QStringLiteral("receipt")), 0); // nobody received it yet

        // The owner's list names it (delivered), then the owner loads the messages (read).
        QVERIFY(!listed(m_owner, id).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(customer.last(QStringLiteral("receipt")), receipt(id, first, 0),
                                  5000);
        QCOMPARE(messages(m_owner, id).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(customer.last(QStringLiteral("receipt")),
                                  receipt(id, first, first), 5000);
        // A poll sees the same.
        QCOMPARE(messages(m_customer, id).array()[0][QStringLiteral("delivery_status")].toString(),
                 QStringLiteral("read"));

        // With the owner's channel open, a new message is delivered as it is pushed; the
        // receipt follows the message on the sender's socket.
        RealtimeChannel owner(m_server->port(), m_owner);
        // Waits until the owner's channel is ready, because the next message counts as delivered
        // only if it can be pushed there at once.
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("ready")), 1, 5000);
        const qint64 second = send(m_customer, id, QStringLiteral("第二条"))
                                  .object()[QStringLiteral("id")]
                                  .toInteger();
        // Delivery moves to the second message while read stays at the first: a push to an open
        // channel is not yet reading.
        QTRY_COMPARE_WITH_TIMEOUT(customer.last(QStringLiteral("receipt")),
                                  receipt(id, second, first), 5000);
        // Positions in the order of arrival, with -1 for not seen. The final check needs 0 <=
        // messageAt < receiptAt, so it fails if either frame is missing as well as if they are
        // swapped.
        qsizetype messageAt = -1, receiptAt = -1;
        for (qsizetype i = 0; i < customer.frames.size(); ++i) {
            const QJsonObject& frame = customer.frames[i];
            if (frame[QStringLiteral("type")] == QStringLiteral("message") &&
                frame[QStringLiteral("message")][QStringLiteral("id")].toInteger() == second)
                messageAt = i;
            if (frame == receipt(id, second, first))
                receiptAt = i;
        }
        QVERIFY(messageAt >= 0 && messageAt < receiptAt);

        // Receipts go to the side whose messages moved, never to the reader's own side.
        const int customerReceipts = customer.count(QStringLiteral("receipt"));
        const qint64 answer =
            send(m_owner, id, QStringLiteral("收到")).object()[QStringLiteral("id")].toInteger();
        // Read is 0 and not an earlier id, because the marks are kept for each side separately and
        // the customer has read nothing from the owner so far.
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(QStringLiteral("receipt")), receipt(id, answer, 0),
                                  5000);
        // The customer's sync frame reads it.
        QVERIFY(drained(customer, id));
        // The customer has just read the answer, and the drained channel shows that this brought
        // the customer no receipt.
        QCOMPARE(customer.count(QStringLiteral("receipt")), customerReceipts);
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(QStringLiteral("receipt")),
                                  receipt(id, answer, answer), 5000);
        // Reading what was already read tells nobody anything new.
        const int ownerReceipts = owner.count(QStringLiteral("receipt"));
        // A repeated load moves no mark, so it must not send a frame either; otherwise each poll
        // by one client would cause traffic for others.
        QCOMPARE(messages(m_owner, id).status, 200);
        QVERIFY(drained(owner, id));
        QCOMPARE(owner.count(QStringLiteral("receipt")), ownerReceipts);
    }

    // A block is placed between two users but stops the whole conversation, including for the
    // staff member who is neither of them. The refusals at the start cover blocking oneself, a
    // stranger, and an id of the wrong type.
    void blocksStopBothSides() {
        const qint64 id = demoConversation();
        assignStaff(id, m_staffId);
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), m_customerId}}, m_customer)
                     .status,
                 400);
        // Only the peer of a conversation can be blocked.
        const qint64 otherOwner = m_server->api()
                                      .get(QStringLiteral("/services?provider=jinghua_caishui"))
                                      .array()[0][QStringLiteral("provider_id")]
                                      .toInteger();
        // This owner exists, but the customer has no conversation with that account, so the answer
        // is the same as for something not found.
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), otherOwner}}, m_customer)
                     .status,
                 404);
        // The id must be a JSON number; the text "1" is not converted.
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), QStringLiteral("1")}}, m_customer)
                     .status,
                 400);

        // The customer blocks the owner: the owner, the staff member and the customer stop.
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), m_ownerId}}, m_customer)
                     .status,
                 200);
        // The customer is in this list too: whoever sets a block can't go on writing past it.
        for (const QString& token : {m_owner, m_staff, m_customer}) {
            const ApiResponse refused = send(token, id, QStringLiteral("还在吗"));
            QCOMPARE(refused.status, 403);
            QCOMPARE(refused.error(), QStringLiteral("已屏蔽该用户，无法继续发送消息"));
        }
        // Without the block this call would return the existing conversation with 200, so the
        // block is checked on starting as well as on sending.
        QCOMPARE(start(m_customer, DemoAccounts::kInstitution).status, 403);
        // History stays readable.
        QCOMPARE(messages(m_staff, id).status, 200);

        // A staff member's block stops the conversation as well.
        m_server->execSql(QStringLiteral("DELETE FROM blocks"));
        // Sending works again once the block is gone, so the block leaves no lasting mark on the
        // conversation. It also makes sure that the 403 at the end comes from the staff member's
        // block.
        QCOMPARE(send(m_customer, id, QStringLiteral("恢复")).status, 201);
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), m_customerId}}, m_staff)
                     .status,
                 200);
        QCOMPARE(send(m_customer, id, QStringLiteral("再试")).status, 403);
    }

    // "whose" selects both the reported message and the reporter. The rows for an own message and
    // for a non-participant use a valid reason, so their refusals can't be due to the code.
    void messageReports_data() {
        QTest::addColumn<QString>("whose"); // "own", "peer", "foreign"
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status");
        QTest::newRow("peer message") << "peer"
                                      << "harassment" << 201;
        QTest::newRow("code other") << "peer"
                                    << "other" << 201;
        QTest::newRow("unknown code") << "peer"
                                      << "rude" << 400;
        QTest::newRow("own message") << "own"
                                     << "spam" << 400;
        QTest::newRow("not a participant") << "foreign"
                                           << "spam" << 404;
    }

    void messageReports() {
        QFETCH(QString, whose);
        QFETCH(QString, reason);
        QFETCH(int, status);
        const qint64 id = demoConversation();
        const qint64 peerMessage =
            send(m_owner, id, QStringLiteral("广告")).object()[QStringLiteral("id")].toInteger();
        const qint64 ownMessage =
            send(m_customer, id, QStringLiteral("嗯")).object()[QStringLiteral("id")].toInteger();
        // The outsider reports the same existing message as the customer would, so the 404 depends
        // on who asks and not on the message.
        const QString reporter = whose == "foreign"
                                     ? m_server->login(QStringLiteral("jinghua_caishui"),
                                                       DemoAccounts::kOtherInstitutionPassword)
                                     : m_customer;
        const QJsonObject body{
            {QStringLiteral("message_id"), whose == "own" ? ownMessage : peerMessage},
            {QStringLiteral("reason_code"), reason},
            {QStringLiteral("description"), QStringLiteral("客户端提交的消息举报")}};
        const ApiResponse answer = api().post(QStringLiteral("/reports"), body, reporter);
        QCOMPARE(answer.status, status);
        if (status == 201) {
            // A second press files nothing new.
            const ApiResponse repeat = api().post(QStringLiteral("/reports"), body, reporter);
            // The status tells the two cases apart: 201 for a new report, 200 for the one already
            // on file, with the same id.
            QCOMPARE(repeat.status, 200);
            QCOMPARE(repeat.object()[QStringLiteral("id")], answer.object()[QStringLiteral("id")]);
        } else {
            QVERIFY(!answer.error().isEmpty());
        }
    }

    // One send is watched on five sockets: two logins of the customer, the owner, the assigned
    // staff member, and an administrator who must hear nothing.
    void realtimePushesAndSync() {
        const qint64 id = demoConversation();
        assignStaff(id, m_staffId);
        // A second login gives the same account another token, which stands for a second device.
        const QString customerElsewhere =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        RealtimeChannel customer(m_server->port(), m_customer);
        RealtimeChannel customerOther(m_server->port(), customerElsewhere);
        RealtimeChannel owner(m_server->port(), m_owner);
        RealtimeChannel staff(m_server->port(), m_staff);
        RealtimeChannel admin(m_server->port(), m_admin);
        // A socket that is not ready yet could miss the push, so all five are awaited before
        // anything is sent.
        for (RealtimeChannel* channel : {&customer, &customerOther, &owner, &staff, &admin})
            QTRY_COMPARE_WITH_TIMEOUT(channel->count(QStringLiteral("ready")), 1, 5000);

        const QJsonObject sent = send(m_customer, id, QStringLiteral("实时你好")).object();
        // The owner has a socket open: delivered at once.
        QCOMPARE(sent[QStringLiteral("delivery_status")].toString(), QStringLiteral("delivered"));
        // The sender's own two sockets are included, so the customer's other device learns of the
        // message as well.
        for (RealtimeChannel* channel : {&customer, &customerOther, &owner, &staff}) {
            QTRY_COMPARE_WITH_TIMEOUT(channel->count(QStringLiteral("message")), 1, 5000);
            QCOMPARE(channel->last(QStringLiteral("message"))[QStringLiteral("message")]
                         .toObject()[QStringLiteral("id")],
                     sent[QStringLiteral("id")]);
        }

        // The owner reads on one device: the owner's sockets hear that the unread count changed.
        QCOMPARE(owner.count(QStringLiteral("unread")), 0);
        // Syncing from 0 fetches the message and counts as reading it, which triggers the "unread"
        // frame awaited below.
        owner.sync(id, 0);
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("sync")), 1, 5000);
        QCOMPARE(owner.last(QStringLiteral("sync"))[QStringLiteral("conversation_id")].toInteger(),
                 id);
        QCOMPARE(idsOf(owner.last(QStringLiteral("sync"))[QStringLiteral("messages")].toArray()),
                 QList<qint64>{sent[QStringLiteral("id")].toInteger()});
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("unread")), 1, 5000);
        QCOMPARE(messages(m_customer, id).array()[0][QStringLiteral("delivery_status")].toString(),
                 QStringLiteral("read"));

        // "after_id" at the newest message: an empty list; a sync for a conversation the
        // account may not see, or a malformed one, gets no answer at all.
        customer.sync(id, sent[QStringLiteral("id")].toInteger());
        QTRY_COMPARE_WITH_TIMEOUT(customer.count(QStringLiteral("sync")), 1, 5000);
        QVERIFY(
            customer.last(QStringLiteral("sync"))[QStringLiteral("messages")].toArray().isEmpty());
        // This request is well formed and fails on access alone; the raw text after it fails on
        // form, with the conversation id given as a string.
        admin.sync(id, 0);
        admin.socket->sendTextMessage(
            QStringLiteral("{\"type\":\"sync\",\"conversation_id\":\"1\"}"));
        assignStaff(id, QVariant(QMetaType::fromType<qint64>()));
        // The channel was opened while the assignment held, so this checks that access is decided
        // for each frame and not once at connection.
        staff.sync(id, 0);
        send(m_owner, id, QStringLiteral("客服已撤回"));
        // Shows that the owner's message has gone out. It is the second for the customer, after
        // the one sent at the start.
        QTRY_COMPARE_WITH_TIMEOUT(customer.count(QStringLiteral("message")), 2, 5000);
        // Frames that must not come can't be waited for, and drained() is no use here because
        // these syncs get no answer. A short fixed pause gives a wrong frame time to arrive.
        QTest::qWait(200);
        QCOMPARE(admin.count(QStringLiteral("sync")) + admin.count(QStringLiteral("message")), 0);
        QCOMPARE(staff.count(QStringLiteral("sync")), 0);
        QCOMPARE(staff.count(QStringLiteral("message")), 1); // nothing after the revocation
    }
};

// Runs the tests with an event loop, which the sockets need, but without a display. The include
// below is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstChatApi)
#include "tst_chat_api.moc"
