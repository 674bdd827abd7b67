// Moderation from the chat: reporting a message (POST /reports) and blocking the peer of a
// conversation (POST /blocks).

#include "endpoints.h"
#include "message_reports.h"
#include "order_actions.h"

#include "chat_store.h"
#include "server_context.h"

#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Records two moderation actions started from a chat: a block on the other party and a report on a
// single message. Both first prove that the caller takes part in the conversation concerned,
// blocks through isChatPeer and reports through visibleConversation, and write a row only after
// that. The report route is shared with order complaints, and the body's keys decide which handler
// runs.
constexpr qsizetype kMaxDescriptionLength = 2000;

// The values accepted as reason_code, compared exactly. The list is built on the first call and
// shared afterwards.
const QStringList& reasonCodes() {
    static const QStringList codes = {QStringLiteral("spam"), QStringLiteral("harassment"),
                                      QStringLiteral("fraud"), QStringLiteral("privacy"),
                                      QStringLiteral("other")};
    return codes;
}

// Whether `userId` is the other party of a conversation the caller can see: only chat peers
// can be blocked, so the route cannot be used to test which account ids exist.
bool isChatPeer(const ServerContext& context, const Caller& caller, qint64 userId) {
    // Each role gets its own query, and the binds must follow the order of its question marks:
    // customer and owner swap the two columns.
    QString sql;
    QVariantList binds;
    if (caller.isCustomer()) {
        sql = QStringLiteral("SELECT 1 FROM conversations WHERE customer_id = ? AND"
                             " provider_id = ?");
        binds << caller.userId << userId;
    } else if (caller.isInstitutionOwner()) {
        sql = QStringLiteral("SELECT 1 FROM conversations WHERE provider_id = ? AND"
                             " customer_id = ?");
        binds << caller.userId << userId;
    } else if (caller.isStaff()) {
        // Staff are matched through their owner's id plus their own assignment, so they can block
        // only customers of conversations assigned to them. Reading institutionOwnerId here relies
        // on it being set for every staff caller.
        sql = QStringLiteral("SELECT 1 FROM conversations WHERE provider_id = ? AND"
                             " assigned_staff_id = ? AND customer_id = ?");
        binds << *caller.institutionOwnerId << caller.userId << userId;
    } else {
        return false;
    }
    // No matching row gives an invalid variant, so validity alone answers the question and the
    // selected 1 is never read.
    return context.db.scalar(sql, binds).isValid();
}

Reply blockUser(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const auto blocked =
        jsonWholeNumber(request.jsonObject().value(QStringLiteral("blocked_user_id")));
    if (!blocked || *blocked <= 0)
        refuse::badRequest(QStringLiteral("请选择要屏蔽的用户。"));
    // Tested before the peer lookup, which would otherwise answer with the less helpful "not
    // found".
    if (*blocked == caller.userId)
        refuse::badRequest(QStringLiteral("不能屏蔽自己。"));
    if (!isChatPeer(context, caller, *blocked))
        refuse::notFound(QStringLiteral("未找到该用户。"));
    // OR IGNORE skips a row that breaks a uniqueness constraint without raising an error, so the
    // caller still gets the ok reply. The block belongs to the calling account: one made by staff
    // is stored under the staff id, not the owner's.
    context.db.run(QStringLiteral("INSERT OR IGNORE INTO blocks(blocker_id, blocked_user_id,"
                                  " created_at) VALUES(?, ?, ?)"),
                   {caller.userId, *blocked, context.now()});
    return okReply();
}

} // namespace

// Finds the sender through the message, so the client names only the message and cannot choose
// whom the report is about. Access is settled before the reason and description are looked at. A
// new report answers 201, a repeated one returns the id of the report still open.
Reply messageReport(const ServerContext& context, const ApiRequest& request,
                    const QJsonObject& body) {
    const Caller& caller = request.user();
    const auto messageId = jsonWholeNumber(body.value(QStringLiteral("message_id")));
    const QString missing = QStringLiteral("消息不存在或无权查看。");
    // A malformed id, an unknown message and one in a conversation the caller cannot see all get
    // this same text.
    if (!messageId || *messageId <= 0)
        refuse::notFound(missing);
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT conversation_id, sender_id FROM messages WHERE id = ?"),
        {*messageId});
    if (!query.next())
        refuse::notFound(missing);
    const qint64 conversationId = query.value(0).toLongLong();
    const qint64 senderId = query.value(1).toLongLong();
    // Ends the statement before further queries run on the database. Both values are copied out
    // first because finish() discards the current row.
    query.finish();
    if (!visibleConversation(context, caller, conversationId))
        refuse::notFound(missing);
    if (senderId == caller.userId)
        refuse::badRequest(QStringLiteral("不能举报自己发送的消息。"));
    const QString reason =
        textField(body, QStringLiteral("reason_code"), QStringLiteral("举报原因"));
    if (!reasonCodes().contains(reason))
        refuse::badRequest(QStringLiteral("请选择举报原因。"));
    // Trimmed before measuring, so blanks around the text do not count towards the limit. An empty
    // description passes the check.
    const QString description =
        textField(body, QStringLiteral("description"), QStringLiteral("举报说明")).trimmed();
    if (description.size() > kMaxDescriptionLength)
        refuse::badRequest(QStringLiteral("举报说明不能超过2000字。"));

    // A second press on the same message while the first report is still open files nothing new.
    const QVariant existing = context.db.scalar(
        QStringLiteral("SELECT id FROM reports WHERE reporter_id = ? AND message_id = ?"
                       " AND status IN ('open', 'reviewing')"),
        {caller.userId, *messageId});
    // The reason and description of the repeated report are dropped. Reports in other states do
    // not match the query, so the same message can be reported again after the first one is
    // closed.
    if (existing.isValid()) {
        return Reply(QJsonObject{{QStringLiteral("id"), existing.toLongLong()},
                                 {QStringLiteral("status"), QStringLiteral("open")}});
    }
    const qint64 now = context.now();
    // The status is not among the columns, so the row takes the table's default, and the "open" in
    // the reply has to agree with it. One clock reading fills both times, so they start out equal.
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO reports(reporter_id, reported_user_id, message_id, reason_code,"
                       " description, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {caller.userId, senderId, *messageId, reason, description, now, now});
    return Reply(
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("status"), QStringLiteral("open")}},
        201);
}

void registerChatModerationRoutes(Router& router, ServerContext& context) {
    router.post(QStringLiteral("/reports"), RouteOptions::loggedIn(),
                [&context](const ApiRequest& request) {
                    // One route for both kinds: an order complaint names its order.
                    const QJsonObject body = request.jsonObject();
                    // The presence of the key decides, not its value: an order_id of null also
                    // goes to the order complaint.
                    if (body.contains(QStringLiteral("order_id")))
                        return orderComplaint(context, request);
                    return messageReport(context, request, body);
                });
    router.post(QStringLiteral("/blocks"), RouteOptions::loggedIn(), blockUser);
}

} // namespace yvn::dev
