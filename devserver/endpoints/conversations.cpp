// Conversations: GET /conversations (the caller's list) and POST /conversations (start one or
// return the existing one with that peer).

#include "endpoints.h"

#include "chat_store.h"
#include "router.h"
#include "server_context.h"

#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Lists the caller's conversations and opens new ones. The list reads all rows within the caller's
// scope, then marks each as delivered and turns it into a record. Starting a conversation finds
// the peer by account name, applies the rules for the caller's role, checks for blocks, and then
// returns the pair's existing conversation or inserts one. Only a customer can reach the insert;
// an institution gets back a conversation that already exists.
QList<ConversationRow> conversationsOf(const ServerContext& context, const Caller& caller) {
    const auto scope = callerScope(caller, QString(), QStringLiteral("assigned_staff_id"));
    if (!scope)
        return {}; // administrators take part in no conversation
    // The scope's condition is put in as SQL text while its values stay binds. conversationAt
    // reads the row, so the column order must suit it.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, customer_id, provider_id, assigned_staff_id FROM conversations"
                       " WHERE %1 ORDER BY updated_at DESC, id DESC")
            .arg(scope->where),
        scope->binds);
    QList<ConversationRow> rows;
    while (query.next())
        rows.append(conversationAt(query));
    return rows;
}

Reply listConversations(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    QJsonArray records;
    for (const ConversationRow& row : conversationsOf(context, caller)) {
        // Marked before the record is built, so the record is made from the state after delivery.
        // The rows were collected beforehand, so no list query is still being stepped through
        // while this runs.
        markConversationDelivered(context, caller, row);
        records.append(conversationRecord(context, caller, row));
    }
    return Reply(records);
}

// What startConversation needs to judge a peer. Inactive accounts are returned as well and refused
// there.
struct Peer {
    qint64 id = 0;
    QString role;
    bool owner = false; // an institution owner with an institution record
    bool active = false;
};

// The owner flag comes out of SQL as 0 or 1: it needs an account without an institution_owner_id
// that also has a providers row. A staff account therefore gets false whatever its role says.
std::optional<Peer> peerByName(const ServerContext& context, const QString& username) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT u.id, u.role, u.institution_owner_id IS NULL"
                       " AND EXISTS (SELECT 1 FROM providers p WHERE p.user_id = u.id), u.active"
                       " FROM users u WHERE u.username = ?"),
        {username});
    if (!query.next())
        return std::nullopt;
    return Peer{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toInt() != 0,
                query.value(3).toInt() != 0};
}

// Empty when the pair has no conversation, and also when visibleConversation does not let the
// caller see it.
std::optional<ConversationRow> existingPair(const ServerContext& context, const Caller& caller,
                                            qint64 customerId, qint64 providerId) {
    const QVariant id = context.db.scalar(
        QStringLiteral("SELECT id FROM conversations WHERE customer_id = ? AND provider_id = ?"),
        {customerId, providerId});
    if (!id.isValid())
        return std::nullopt;
    return visibleConversation(context, caller, id.toLongLong());
}

Reply startConversation(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    // Staff enter only conversations assigned to them; they never start one.
    if (caller.isStaff())
        refuse::forbidden(QStringLiteral("客服人员不能发起会话，请从消息列表处理已发起的咨询。"));
    if (!caller.isCustomer() && !caller.isInstitutionOwner())
        refuse::forbidden();
    const QString username =
        textField(request.jsonObject(), QStringLiteral("peer_username"), QStringLiteral("账号"))
            .trimmed();
    // An empty name skips the lookup and is treated like an unknown one.
    const auto peer = username.isEmpty() ? std::nullopt : peerByName(context, username);
    // Unknown, inactive, own and wrong-role accounts all get this one answer, so the caller cannot
    // learn from it which names exist.
    const auto refusePeer = [] { refuse::notFound(neutralPeerRefusal()); };
    if (!peer || !peer->active || peer->id == caller.userId)
        refusePeer();

    // After the branches below this can be empty only for a customer, because the institution
    // branch refuses when no conversation is found.
    std::optional<ConversationRow> conversation;
    qint64 customerId = 0;
    qint64 providerId = 0;
    if (caller.isCustomer()) {
        // A customer contacts an institution through its owner account only.
        if (peer->role != QLatin1String("provider") || !peer->owner)
            refusePeer();
        customerId = caller.userId;
        providerId = peer->id;
        conversation = existingPair(context, caller, customerId, providerId);
    } else {
        // An institution contacts only customers who already consulted it ("联系客户").
        if (peer->role != QLatin1String("customer"))
            refusePeer();
        customerId = peer->id;
        providerId = caller.userId;
        conversation = existingPair(context, caller, customerId, providerId);
        if (!conversation)
            refusePeer();
    }

    // Id 0 marks a conversation not stored yet. It lets the block check work on the pair in the
    // same way before anything is written.
    ConversationRow candidate =
        conversation.value_or(ConversationRow{0, customerId, providerId, {}});
    // Comes before the existing conversation is returned, so a blocked pair is refused in both
    // cases.
    if (conversationBlocked(context, candidate))
        refuse::forbidden(blockedSendingText());
    if (conversation)
        return Reply(conversationRecord(context, caller, *conversation));

    const qint64 now = context.now();
    // No staff member is set in the new row, which matches the empty field in the candidate. With
    // the id filled in, the record can be built without reading the row back.
    candidate.id = context.db.insert(
        QStringLiteral("INSERT INTO conversations(customer_id, provider_id, created_at, updated_at)"
                       " VALUES(?, ?, ?, ?)"),
        {customerId, providerId, now, now});
    return Reply(conversationRecord(context, caller, candidate), 201);
}

} // namespace

void registerConversationRoutes(Router& router, ServerContext&) {
    router.get(QStringLiteral("/conversations"), RouteOptions::loggedIn(), listConversations);
    router.post(QStringLiteral("/conversations"), RouteOptions::loggedIn(), startConversation);
}

} // namespace yvn::dev
