/*
 * Stores conversations, messages and read marks, and pushes matching frames to open sockets.
 * Access is checked in visibleConversation and requireConversation; the functions that take a
 * ConversationRow trust it and don't check again. An account's progress in a conversation is one
 * row with two message ids, read and delivered, and unread counts and delivery statuses are worked
 * out from these by comparing ids. Code that raises a mark reads the marks before and after, then
 * hands both to pushReceipts, which sends what moved. Without a realtime hub the database work is
 * the same and nothing is pushed.
 */
#include "chat_store.h"

#include "json_answers.h"
#include "realtime_hub.h"
#include "server_context.h"

#include <QSqlQuery>

#include <cmath>

namespace yvn::dev {

namespace {

// Progress by side, not by account: the institution's figures are the furthest any of its accounts
// got. 0 means that nothing was read or delivered yet.
struct ReadMarks {
    qint64 customerRead = 0;
    qint64 customerDelivered = 0;
    qint64 institutionRead = 0;
    qint64 institutionDelivered = 0;
};

ReadMarks readMarks(const ServerContext& context, const ConversationRow& conversation) {
    ReadMarks marks;
    // The aggregates give one row even when no marks exist, and COALESCE turns the missing values
    // into 0. For customer 7 with read mark 40, owner 2 with 35 and staff 9 with 38, customerRead
    // is 40 and institutionRead is 38. The first four binds are all the customer's id.
    QSqlQuery query = context.db.run(
        QStringLiteral(
            "SELECT"
            " COALESCE(MAX(CASE WHEN user_id = ? THEN last_read_message_id END), 0),"
            " COALESCE(MAX(CASE WHEN user_id = ? THEN last_delivered_message_id END), 0),"
            " COALESCE(MAX(CASE WHEN user_id <> ? THEN last_read_message_id END), 0),"
            " COALESCE(MAX(CASE WHEN user_id <> ? THEN last_delivered_message_id END), 0)"
            " FROM conversation_reads WHERE conversation_id = ?"),
        {conversation.customerId, conversation.customerId, conversation.customerId,
         conversation.customerId, conversation.id});
    if (query.next()) {
        marks.customerRead = query.value(0).toLongLong();
        marks.customerDelivered = query.value(1).toLongLong();
        marks.institutionRead = query.value(2).toLongLong();
        marks.institutionDelivered = query.value(3).toLongLong();
    }
    return marks;
}

// Judges a message by the marks of the side that did not send it. With the institution at read 38
// and delivered 41, the customer's message 38 is "read", 41 is "delivered" and 42 is "sent". Read
// is tested first because a message that was read also meets the delivered test.
QString deliveryStatus(const ReadMarks& marks, const ConversationRow& conversation, qint64 senderId,
                       qint64 messageId) {
    const bool fromCustomer = senderId == conversation.customerId;
    const qint64 read = fromCustomer ? marks.institutionRead : marks.customerRead;
    const qint64 delivered = fromCustomer ? marks.institutionDelivered : marks.customerDelivered;
    if (read >= messageId)
        return QStringLiteral("read");
    if (delivered >= messageId)
        return QStringLiteral("delivered");
    return QStringLiteral("sent");
}

// recordFromRow picks these columns by position, 0 to 10, so a new column belongs at the end and a
// reordering has to be made in both places. The LEFT JOIN keeps messages without an attachment.
const QString kMessageSelect =
    QStringLiteral("SELECT m.id, m.sender_id, u.display_name, m.body, m.created_at,"
                   " a.id, a.kind, a.filename, a.size, a.duration_seconds, m.client_message_id"
                   " FROM messages m JOIN users u ON u.id = m.sender_id"
                   " LEFT JOIN attachments a ON a.id = m.attachment_id ");

// The query must already stand on a row. A missing client_message_id or attachment leaves its key
// out of the record, while a missing duration inside an attachment is written as null.
QJsonObject recordFromRow(const QSqlQuery& query, const ReadMarks& marks,
                          const ConversationRow& conversation) {
    const qint64 id = query.value(0).toLongLong();
    const qint64 senderId = query.value(1).toLongLong();
    QJsonObject record{
        {QStringLiteral("id"), id},
        {QStringLiteral("conversation_id"), conversation.id},
        {QStringLiteral("sender_id"), senderId},
        {QStringLiteral("sender_name"), query.value(2).toString()},
        {QStringLiteral("body"), query.value(3).toString()},
        {QStringLiteral("created_at"), isoTime(query.value(4).toLongLong())},
        {QStringLiteral("delivery_status"), deliveryStatus(marks, conversation, senderId, id)},
    };
    if (!query.value(10).isNull())
        record.insert(QStringLiteral("client_message_id"), query.value(10).toString());
    if (!query.value(5).isNull()) {
        QJsonObject attachment{
            {QStringLiteral("id"), query.value(5).toLongLong()},
            {QStringLiteral("kind"), query.value(6).toString()},
            {QStringLiteral("filename"), query.value(7).toString()},
            {QStringLiteral("size"), query.value(8).toLongLong()},
        };
        attachment.insert(QStringLiteral("duration_seconds"),
                          query.value(9).isNull() ? QJsonValue()
                                                  : QJsonValue(query.value(9).toLongLong()));
        record.insert(QStringLiteral("attachment"), attachment);
    }
    return record;
}

// SQL selecting the messages a reader counts as unread: from the other side, after the
// reader's mark, not hidden by the reader. Binds: conversation, customer, reader, reader.
QString unreadSql(bool readerIsCustomer) {
    // An operator can't be a bound value, so it is inserted as text, one of two fixed strings. For
    // the customer "<>" selects whatever the institution wrote; for the institution "=" selects
    // only the customer's messages, so a colleague's reply never counts as unread.
    return QStringLiteral("SELECT COUNT(*) FROM messages m WHERE m.conversation_id = ?"
                          " AND m.sender_id %1 ?"
                          " AND m.id > COALESCE((SELECT last_read_message_id FROM"
                          " conversation_reads r WHERE r.conversation_id = m.conversation_id"
                          " AND r.user_id = ?), 0)"
                          " AND NOT EXISTS (SELECT 1 FROM message_hides h"
                          " WHERE h.message_id = m.id AND h.user_id = ?)")
        .arg(readerIsCustomer ? QStringLiteral("<>") : QStringLiteral("="));
}

// Uses the reader's own mark, unlike ReadMarks, which takes the furthest of a side. A staff member
// can therefore still have unread messages that the customer already sees as "read" because a
// colleague opened them.
qint64 unreadCount(const ServerContext& context, const ConversationRow& conversation,
                   qint64 readerId) {
    const bool readerIsCustomer = readerId == conversation.customerId;
    return context.db
        .scalar(unreadSql(readerIsCustomer),
                {conversation.id, conversation.customerId, readerId, readerId}, 0)
        .toLongLong();
}

QString attachmentPreview(const QString& kind) {
    if (kind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (kind == QLatin1String("voice"))
        return QStringLiteral("[语音]");
    return QStringLiteral("[文件]");
}

// Inserts the row on first use and afterwards only moves marks forward, so a late or repeated call
// can't take progress back. Passing 0 leaves a mark as it was: with read 30 and delivered 35
// stored, a call with 0 and 41 gives read 30 and delivered 41.
void raiseMark(const ServerContext& context, qint64 conversationId, qint64 userId, qint64 readUpTo,
               qint64 deliveredUpTo) {
    context.db.run(
        QStringLiteral("INSERT INTO conversation_reads(conversation_id, user_id,"
                       " last_read_message_id, last_delivered_message_id) VALUES(?, ?, ?, ?)"
                       " ON CONFLICT(conversation_id, user_id) DO UPDATE SET"
                       " last_read_message_id = MAX(last_read_message_id,"
                       " excluded.last_read_message_id),"
                       " last_delivered_message_id = MAX(last_delivered_message_id,"
                       " excluded.last_delivered_message_id)"),
        {conversationId, userId, readUpTo, deliveredUpTo});
}

// Tells the side whose messages the other side received or read how far they got: to every
// socket of its accounts, when that moved.
void pushReceipts(const ServerContext& context, const ConversationRow& conversation,
                  const ReadMarks& before, const ReadMarks& after) {
    if (!context.realtime)
        return;
    // One pass for each side that may need telling. The comparison uses the marks of the whole
    // side, so a second staff member who catches up to where a colleague already was moves nothing
    // and causes no frame.
    for (const bool toCustomer : {true, false}) {
        // The marks of the side that reads the messages of `toCustomer`'s side.
        const qint64 delivered = toCustomer ? after.institutionDelivered : after.customerDelivered;
        const qint64 read = toCustomer ? after.institutionRead : after.customerRead;
        const bool moved =
            toCustomer
                ? (delivered != before.institutionDelivered || read != before.institutionRead)
                : (delivered != before.customerDelivered || read != before.customerRead);
        if (!moved)
            continue;
        const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("receipt")},
                                {QStringLiteral("conversation_id"), conversation.id},
                                {QStringLiteral("delivered_up_to"), delivered},
                                {QStringLiteral("read_up_to"), read}};
        // Receipts reach the customer, the owner and the assigned staff member; other staff
        // accounts are not in this list.
        for (qint64 userId : participantIds(conversation)) {
            if (isCustomerSide(conversation, userId) == toCustomer)
                context.realtime->sendToUser(userId, frame);
        }
    }
}

// Returns 0 when the other side has written nothing, which callers take as nothing to mark.
// Messages the reader has hidden are included, so a mark can move past them.
qint64 newestFromOtherSide(const ServerContext& context, const ConversationRow& conversation,
                           qint64 readerId) {
    const bool readerIsCustomer = isCustomerSide(conversation, readerId);
    return context.db
        .scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM messages"
                               " WHERE conversation_id = ? AND sender_id %1 ?")
                    .arg(readerIsCustomer ? QStringLiteral("<>") : QStringLiteral("=")),
                {conversation.id, conversation.customerId}, 0)
        .toLongLong();
}

} // namespace

QString neutralPeerRefusal() {
    return QStringLiteral("无法与该账号发起会话，请确认账号名称。");
}

QString blockedSendingText() {
    return QStringLiteral("已屏蔽该用户，无法继续发送消息");
}

// Builds a Caller from a user id alone, under the same rule as a session lookup: the account is
// active, and so is its owner if it has one. No session is involved, so sessionId stays 0 and must
// not be used to look one up.
std::optional<Caller> chatCallerForUser(const ServerContext& context, qint64 userId) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT u.id, u.username, u.display_name, u.role, u.institution_owner_id,"
                       " u.must_change_password, u.is_demo FROM users u"
                       " LEFT JOIN users owner ON owner.id = u.institution_owner_id"
                       " WHERE u.id = ? AND u.active = 1"
                       " AND (u.institution_owner_id IS NULL OR owner.active = 1)"),
        {userId});
    if (!query.next())
        return std::nullopt;
    Caller caller;
    caller.userId = query.value(0).toLongLong();
    caller.username = query.value(1).toString();
    caller.displayName = query.value(2).toString();
    caller.role = query.value(3).toString();
    if (!query.value(4).isNull())
        caller.institutionOwnerId = query.value(4).toLongLong();
    caller.mustChangePassword = query.value(5).toInt() != 0;
    caller.isDemo = query.value(6).toInt() != 0;
    return caller;
}

// Expects a query standing on a row whose first four columns are id, customer_id, provider_id and
// assigned_staff_id, in that order. A null in the last leaves assignedStaffId unset.
ConversationRow conversationAt(const QSqlQuery& query) {
    ConversationRow row;
    row.id = query.value(0).toLongLong();
    row.customerId = query.value(1).toLongLong();
    row.providerId = query.value(2).toLongLong();
    if (!query.value(3).isNull())
        row.assignedStaffId = query.value(3).toLongLong();
    return row;
}

std::optional<ConversationRow> visibleConversation(const ServerContext& context,
                                                   const Caller& caller, qint64 conversationId) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, customer_id, provider_id, assigned_staff_id FROM conversations"
                       " WHERE id = ?"),
        {conversationId});
    if (!query.next())
        return std::nullopt;
    const ConversationRow row = conversationAt(query);
    // A conversation the caller may not see gives the same empty result as one that doesn't exist.
    // requireConversation relies on this to answer both cases with one refusal.
    if (!row.parties().canSee(caller))
        return std::nullopt;
    return row;
}

ConversationRow requireConversation(const ServerContext& context, const Caller& caller,
                                    qint64 conversationId) {
    const auto row = visibleConversation(context, caller, conversationId);
    if (!row)
        refuse::notFound(QStringLiteral("会话不存在或无权查看。"));
    return *row;
}

// A block in either direction between the customer and any account of the institution counts for
// the whole conversation. With customer 7, owner 2 and staff 9, a row where 7 blocks 9, or 9
// blocks 7, is enough even if 9 isn't the assigned staff member.
bool conversationBlocked(const ServerContext& context, const ConversationRow& conversation) {
    // The institution side is the owner and every staff account of the owner.
    return context.db
        .scalar(
            QStringLiteral("SELECT 1 FROM blocks b WHERE"
                           " (b.blocker_id = ? AND b.blocked_user_id IN (SELECT id FROM users"
                           "  WHERE id = ? OR institution_owner_id = ?))"
                           " OR (b.blocked_user_id = ? AND b.blocker_id IN (SELECT id FROM users"
                           "  WHERE id = ? OR institution_owner_id = ?)) LIMIT 1"),
            {conversation.customerId, conversation.providerId, conversation.providerId,
             conversation.customerId, conversation.providerId, conversation.providerId})
        .isValid();
}

QList<qint64> participantIds(const ConversationRow& conversation) {
    QList<qint64> ids{conversation.customerId, conversation.providerId};
    // The owner may also be the assigned member; without the check that id would be listed twice
    // and its sockets would get the same frame twice.
    if (conversation.assignedStaffId && !ids.contains(*conversation.assignedStaffId))
        ids.append(*conversation.assignedStaffId);
    return ids;
}

bool isCustomerSide(const ConversationRow& conversation, qint64 userId) {
    return userId == conversation.customerId;
}

// The record is made for one caller: peer, unread count and last message all depend on who asks,
// so it can't be reused for another participant.
QJsonObject conversationRecord(const ServerContext& context, const Caller& caller,
                               const ConversationRow& conversation) {
    const bool callerIsCustomer = isCustomerSide(conversation, caller.userId);
    QString peerName;
    qint64 peerId = 0;
    if (callerIsCustomer) {
        // The customer talks to the institution: its name, else its owner's display name.
        peerId = conversation.providerId;
        // NULLIF makes an empty provider name count as missing, and the LEFT JOIN still finds the
        // user when there is no providers row.
        peerName = context.db
                       .scalar(QStringLiteral("SELECT COALESCE(NULLIF(p.name, ''), u.display_name)"
                                              " FROM users u LEFT JOIN providers p"
                                              " ON p.user_id = u.id WHERE u.id = ?"),
                               {peerId})
                       .toString();
    } else {
        peerId = conversation.customerId;
        peerName =
            context.db
                .scalar(QStringLiteral("SELECT display_name FROM users WHERE id = ?"), {peerId})
                .toString();
    }
    QJsonObject record{
        {QStringLiteral("id"), conversation.id},
        {QStringLiteral("peer_user_id"), peerId},
        {QStringLiteral("peer_name"), peerName},
        {QStringLiteral("title"), peerName},
        {QStringLiteral("customer_id"), conversation.customerId},
        {QStringLiteral("provider_id"), conversation.providerId},
        {QStringLiteral("assigned_staff_id"),
         conversation.assignedStaffId ? QJsonValue(*conversation.assignedStaffId) : QJsonValue()},
        {QStringLiteral("unread_count"), unreadCount(context, conversation, caller.userId)},
    };
    // Takes the newest message the caller hasn't hidden. If it has an attachment, the preview is
    // chosen by the attachment's kind and the body is ignored.
    QSqlQuery last = context.db.run(
        QStringLiteral("SELECT m.body, a.kind, m.created_at FROM messages m"
                       " LEFT JOIN attachments a ON a.id = m.attachment_id"
                       " WHERE m.conversation_id = ? AND NOT EXISTS (SELECT 1 FROM message_hides h"
                       " WHERE h.message_id = m.id AND h.user_id = ?) ORDER BY m.id DESC LIMIT 1"),
        {conversation.id, caller.userId});
    // With no visible message, both last_message and last_message_at are absent from the record,
    // so readers have to cope with missing keys.
    if (last.next()) {
        record.insert(QStringLiteral("last_message"),
                      last.value(1).isNull() ? last.value(0).toString()
                                             : attachmentPreview(last.value(1).toString()));
        record.insert(QStringLiteral("last_message_at"), isoTime(last.value(2).toLongLong()));
    }
    return record;
}

// Returns messages in ascending id order, starting after afterId: 40 begins with the first id
// above 40, and 0 gives the whole conversation. Hidden messages are skipped. Fetching changes no
// marks; that is left to markConversationRead and markConversationDelivered.
QJsonArray messageRecords(const ServerContext& context, const Caller& caller,
                          const ConversationRow& conversation, qint64 afterId) {
    // Read once for the whole list, so that the statuses of all records rest on the same marks.
    const ReadMarks marks = readMarks(context, conversation);
    QSqlQuery query = context.db.run(
        kMessageSelect + QStringLiteral("WHERE m.conversation_id = ? AND m.id > ?"
                                        " AND NOT EXISTS (SELECT 1 FROM message_hides h"
                                        " WHERE h.message_id = m.id AND h.user_id = ?)"
                                        " ORDER BY m.id"),
        {conversation.id, afterId, caller.userId});
    QJsonArray records;
    while (query.next())
        records.append(recordFromRow(query, marks, conversation));
    return records;
}

// Takes no caller and ignores hides, which lets postMessage send one record to all participants.
// The result is an empty object when the message doesn't exist or belongs to another conversation.
QJsonObject messageRecord(const ServerContext& context, const ConversationRow& conversation,
                          qint64 messageId) {
    const ReadMarks marks = readMarks(context, conversation);
    QSqlQuery query =
        context.db.run(kMessageSelect + QStringLiteral("WHERE m.id = ? AND m.conversation_id = ?"),
                       {messageId, conversation.id});
    if (!query.next())
        return {};
    return recordFromRow(query, marks, conversation);
}

void markConversationRead(const ServerContext& context, const Caller& caller,
                          const ConversationRow& conversation) {
    const qint64 newest = newestFromOtherSide(context, conversation, caller.userId);
    if (newest == 0)
        return;
    // The unread count and the old marks have to be taken before raiseMark; afterwards the count
    // would be 0 and the marks would show no movement.
    const qint64 unreadBefore = unreadCount(context, conversation, caller.userId);
    const ReadMarks before = readMarks(context, conversation);
    // What has been read has also been delivered, so both marks go to the newest message.
    raiseMark(context, conversation.id, caller.userId, newest, newest);
    // The unread push depends on the caller's own count, the receipts on the side's marks. A
    // caller who hid the newest messages may have nothing unread and still move the mark, which
    // sends a receipt without an unread frame.
    if (unreadBefore > 0)
        pushUnread(context, caller.userId);
    pushReceipts(context, conversation, before, readMarks(context, conversation));
}

void markConversationDelivered(const ServerContext& context, const Caller& caller,
                               const ConversationRow& conversation) {
    const qint64 newest = newestFromOtherSide(context, conversation, caller.userId);
    if (newest == 0)
        return;
    const ReadMarks before = readMarks(context, conversation);
    // The 0 keeps the read mark where it is. The unread count depends on that mark alone, so no
    // unread frame is needed here.
    raiseMark(context, conversation.id, caller.userId, 0, newest);
    pushReceipts(context, conversation, before, readMarks(context, conversation));
}

// The frame carries no count; it only signals that the user's unread state has changed.
void pushUnread(const ServerContext& context, qint64 userId) {
    if (context.realtime)
        context.realtime->sendToUser(
            userId, QJsonObject{{QStringLiteral("type"), QStringLiteral("unread")}});
}

// Stores the message, raises delivered marks for connected readers, pushes the message, then
// pushes receipts. It checks neither access nor blocks, so callers need to have dealt with
// visibleConversation and conversationBlocked beforehand.
QJsonObject postMessage(const ServerContext& context, const Caller& sender,
                        const ConversationRow& conversation, const QString& body,
                        std::optional<qint64> attachmentId, const QString& clientMessageId) {
    const qint64 now = context.now();
    qint64 messageId = 0;
    {
        // The message and the conversation's updated_at are committed together. The block ends
        // before any push, so no socket hears of a message that was not stored.
        Database::Transaction transaction(context.db);
        // An empty client id is stored as NULL, which makes recordFromRow leave the key out.
        messageId = context.db.insert(
            QStringLiteral("INSERT INTO messages(conversation_id, sender_id, body, attachment_id,"
                           " client_message_id, created_at) VALUES(?, ?, ?, ?, ?, ?)"),
            {conversation.id, sender.userId, body, Database::nullable(attachmentId),
             clientMessageId.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                       : QVariant(clientMessageId),
             now});
        context.db.run(QStringLiteral("UPDATE conversations SET updated_at = ? WHERE id = ?"),
                       {now, conversation.id});
        transaction.commit();
    }
    const QList<qint64> recipients = participantIds(conversation);
    const bool fromCustomer = isCustomerSide(conversation, sender.userId);
    // A reader on the other side with an open channel receives the push now: delivered.
    const ReadMarks before = readMarks(context, conversation);
    if (context.realtime) {
        // Suppose customer 7 sends message 42 and, of owner 2 and staff 9, only 9 is connected.
        // The mark of 9 rises to 42, which is enough for the institution as a whole, and 7 later
        // gets a receipt with delivered_up_to 42. With neither connected no mark moves and no
        // receipt follows.
        for (qint64 userId : recipients) {
            if (isCustomerSide(conversation, userId) != fromCustomer &&
                context.realtime->hasConnection(userId))
                raiseMark(context, conversation.id, userId, 0, messageId);
        }
    }
    // Built after the marks were raised, so the pushed and returned record already says
    // "delivered" when a reader was connected.
    const QJsonObject record = messageRecord(context, conversation, messageId);
    if (context.realtime) {
        const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("message")},
                                {QStringLiteral("message"), record}};
        // The list is not filtered by side, so a sender who is a participant gets the frame too
        // and other open sockets of that account stay current.
        for (qint64 userId : recipients)
            context.realtime->sendToUser(userId, frame);
    }
    // After the message itself, so that the receipt never names a message not yet pushed.
    pushReceipts(context, conversation, before, readMarks(context, conversation));
    return record;
}

} // namespace yvn::dev
