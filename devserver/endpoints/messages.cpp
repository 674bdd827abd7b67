// Messages: the list of a conversation (with "after"), sending text, hiding for oneself, and
// the realtime "sync" frame that answers the same list over the socket.

#include "endpoints.h"

#include "chat_store.h"
#include "realtime_hub.h"
#include "router.h"
#include "server_context.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

namespace yvn::dev {

namespace {

Reply listMessages(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const ConversationRow conversation = requireConversation(
        context, caller, request.idParam(QStringLiteral("id"), QStringLiteral("会话不存在。")));
    const qint64 after =
        request.queryCount(QStringLiteral("after"), 0, std::numeric_limits<qint64>::max());
    // Loading the list is reading it: the peer's messages become "read".
    markConversationRead(context, caller, conversation);
    return Reply(messageRecords(context, caller, conversation, after));
}

// The optional id the sender's program gives a message: 1 to 64 of [A-Za-z0-9_-]; absent or
// null for none.
QString clientMessageIdOf(const QJsonObject& body) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QJsonValue value = body.value(QStringLiteral("client_message_id"));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString() || !pattern.match(value.toString()).hasMatch())
        refuse::badRequest(QStringLiteral("消息编号无效：须为1至64位字母、数字、_ 或 -。"));
    return value.toString();
}

Reply sendMessage(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const ConversationRow conversation = requireConversation(
        context, caller, request.idParam(QStringLiteral("id"), QStringLiteral("会话不存在。")));
    const QJsonObject json = request.jsonObject();
    const QString clientMessageId = clientMessageIdOf(json);
    if (!clientMessageId.isEmpty()) {
        // A repeat (the answer to the first send was lost) gets the stored message again, and
        // nobody receives it twice. The id is the sender's own: another sender's has no effect.
        QSqlQuery stored =
            context.db.run(QStringLiteral("SELECT id, conversation_id FROM messages"
                                          " WHERE sender_id = ? AND client_message_id = ?"),
                           {caller.userId, clientMessageId});
        if (stored.next()) {
            if (stored.value(1).toLongLong() != conversation.id)
                refuse::conflict(QStringLiteral("该消息编号已用于其他会话的消息。"));
            return Reply(messageRecord(context, conversation, stored.value(0).toLongLong()), 201);
        }
    }
    const QString body =
        textField(json, QStringLiteral("body"), QStringLiteral("消息内容")).trimmed();
    if (body.isEmpty())
        refuse::badRequest(QStringLiteral("消息内容不能为空。"));
    if (conversationBlocked(context, conversation))
        refuse::forbidden(blockedSendingText());
    return Reply(postMessage(context, caller, conversation, body, std::nullopt, clientMessageId),
                 201);
}

// "Hide on this device" hides the message for the caller's account only; the peer keeps it.
Reply hideMessage(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const QString missing = QStringLiteral("消息不存在或无权查看。");
    const qint64 messageId = request.idParam(QStringLiteral("id"), missing);
    const QVariant conversationId = context.db.scalar(
        QStringLiteral("SELECT conversation_id FROM messages WHERE id = ?"), {messageId});
    if (!conversationId.isValid() ||
        !visibleConversation(context, caller, conversationId.toLongLong()))
        refuse::notFound(missing);
    context.db.run(QStringLiteral("INSERT OR IGNORE INTO message_hides(message_id, user_id,"
                                  " hidden_at) VALUES(?, ?, ?)"),
                   {messageId, caller.userId, context.now()});
    // The preview and the unread count of this account may have changed.
    pushUnread(context, caller.userId);
    return okReply();
}

// {"type":"sync","conversation_id":N,"after_id":M} answers the messages after M, or nothing
// when the socket's account may not see N.
void answerSync(const ServerContext& context, const RealtimeHub::Connection& connection,
                const QJsonObject& frame) {
    const auto conversationId = jsonWholeNumber(frame.value(QStringLiteral("conversation_id")));
    const QJsonValue afterValue = frame.value(QStringLiteral("after_id"));
    const auto after = afterValue.isUndefined() || afterValue.isNull()
                           ? std::optional<qint64>(0)
                           : jsonWholeNumber(afterValue);
    if (!conversationId || *conversationId <= 0 || !after || *after < 0)
        return;
    const auto caller = chatCallerForUser(context, connection.userId);
    if (!caller || caller->mustChangePassword)
        return;
    const auto conversation = visibleConversation(context, *caller, *conversationId);
    if (!conversation)
        return;
    markConversationRead(context, *caller, *conversation);
    RealtimeHub::send(
        connection.socket,
        QJsonObject{
            {QStringLiteral("type"), QStringLiteral("sync")},
            {QStringLiteral("conversation_id"), conversation->id},
            {QStringLiteral("messages"), messageRecords(context, *caller, *conversation, *after)},
        });
}

} // namespace

void registerMessageRoutes(Router& router, ServerContext& context) {
    router.get(QStringLiteral("/conversations/{id}/messages"), RouteOptions::loggedIn(),
               listMessages);
    router.post(QStringLiteral("/conversations/{id}/messages"), RouteOptions::loggedIn(),
                sendMessage);
    router.del(QStringLiteral("/messages/{id}"), RouteOptions::loggedIn(), hideMessage);
    if (context.realtime) {
        context.realtime->setFrameHandler(
            QStringLiteral("sync"),
            [&context](const RealtimeHub::Connection& connection, const QJsonObject& frame) {
                answerSync(context, connection, frame);
            });
    }
}

} // namespace yvn::dev
