#pragma once

// The rules every chat route and the realtime "sync" frame share: who may see a conversation,
// whether a block stops it, the message record as one reader sees it, read state, and the
// pushes to every socket of the people in a conversation.

#include "auth.h"
#include "json_answers.h"
#include "participants.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QSqlQuery;

#include <optional>

namespace yvn::dev {

struct ServerContext;

// The same text for every refused peer (unknown, self, admin, staff, disabled, unsuitable),
// so that starting a conversation cannot be used to probe account names.
QString neutralPeerRefusal();
QString blockedSendingText();

// The caller of a realtime frame: the account behind the socket, re-read on every frame so
// that a changed assignment or a disabled account counts at once.
std::optional<Caller> chatCallerForUser(const ServerContext& context, qint64 userId);

// The columns id, customer_id, provider_id and assigned_staff_id of the query's current row.
ConversationRow conversationAt(const QSqlQuery& query);

// The conversation when the caller is one of its participants: the customer, the institution
// owner, or the staff member it is assigned to right now. Nothing otherwise.
std::optional<ConversationRow> visibleConversation(const ServerContext& context,
                                                   const Caller& caller, qint64 conversationId);
// As above, refused with 404 when the caller may not see it (existence does not leak).
ConversationRow requireConversation(const ServerContext& context, const Caller& caller,
                                    qint64 conversationId);

// Whether a block stands between the customer and anyone acting for the institution (its
// owner or any of its staff), in either direction.
bool conversationBlocked(const ServerContext& context, const ConversationRow& conversation);

// The conversation record for this caller (peer_* name the other side).
QJsonObject conversationRecord(const ServerContext& context, const Caller& caller,
                               const ConversationRow& conversation);

// Messages of a conversation with id > afterId, oldest first, without those the caller hid.
QJsonArray messageRecords(const ServerContext& context, const Caller& caller,
                          const ConversationRow& conversation, qint64 afterId);
QJsonObject messageRecord(const ServerContext& context, const ConversationRow& conversation,
                          qint64 messageId);

// The caller has seen everything up to now; pushes "unread" to the caller's sockets when that
// changed an unread count. Marking read or delivered pushes a "receipt" to the other side
// when its messages got further.
void markConversationRead(const ServerContext& context, const Caller& caller,
                          const ConversationRow& conversation);

// Stores a message (text, or an attachment already stored) with the id the sender's program
// chose for it (empty: none) and pushes it to every account of the conversation, the sender's
// other sockets included. Returns the record.
QJsonObject postMessage(const ServerContext& context, const Caller& sender,
                        const ConversationRow& conversation, const QString& body,
                        std::optional<qint64> attachmentId, const QString& clientMessageId = {});

// Every account that takes part right now: the customer, the owner and the assigned staff.
QList<qint64> participantIds(const ConversationRow& conversation);
bool isCustomerSide(const ConversationRow& conversation, qint64 userId);

void pushUnread(const ServerContext& context, qint64 userId);

// The newest messages of the other side reached the caller (a list answer named them).
void markConversationDelivered(const ServerContext& context, const Caller& caller,
                               const ConversationRow& conversation);

} // namespace yvn::dev
