#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace yvn {

using JsonList = QList<QJsonObject>;

// One entry of a simple choice: what choosing it gives, and what the user reads.
struct ChoiceOption {
    QString value;
    QString label;
    bool operator==(const ChoiceOption&) const = default;
};

// User kinds as the chat tells them apart.
YVN_APP_EXPORT bool isStaffMember(const std::optional<QJsonObject>& user);
YVN_APP_EXPORT bool isInstitutionOwner(const std::optional<QJsonObject>& user);
YVN_APP_EXPORT bool isCustomer(const std::optional<QJsonObject>& user);

// The institutions a customer can contact, from the loaded services: one per user name at
// the place of its first service, labelled by its last one.
YVN_APP_EXPORT QList<ChoiceOption> providerChoices(const JsonList& services);

// A staff member's way to a customer: the customer of the first order with that user name,
// then the first conversation with that customer.
YVN_APP_EXPORT std::optional<QJsonObject> staffConversationFor(const QString& username,
                                                               const JsonList& orders,
                                                               const JsonList& conversations);

YVN_APP_EXPORT QStringList quickReplies(const std::optional<QJsonObject>& user);
YVN_APP_EXPORT QStringList reportReasons();
// "已发送", "已送达", "已读", or nothing for any other status.
YVN_APP_EXPORT QString deliveryLabel(const QJsonValue& status);

// A `client_message_id` from random bytes: URL-safe base64 without padding (16 bytes give 22
// characters of A-Z a-z 0-9 _ -).
YVN_APP_EXPORT QString clientMessageId(const QByteArray& randomBytes);

// The composer's text once a refused text comes back to it: the refused one first (it was
// written first), then what was typed since, unless that is blank.
YVN_APP_EXPORT QString withReturnedText(const QString& returned, const QString& typed);

// Delivery labels only move forward: "sent", then "delivered", then "read".
// The received records that `held` holds already (by id; `held` is in id order) pass their
// newer `delivery_status` on to the held ones. Whether any changed.
YVN_APP_EXPORT bool refreshDeliveryStatus(JsonList& held, const JsonList& received);
// A receipt: `user`'s own messages up to `readUpTo` are read, up to `deliveredUpTo` delivered.
// Whether any changed.
YVN_APP_EXPORT bool applyReceipt(JsonList& held, const std::optional<QJsonObject>& user,
                                 qint64 deliveredUpTo, qint64 readUpTo);
// The id after which a poll asks for messages: `cursor`, or just before the oldest own message
// not read yet among the last `kStatusRefreshWindow` held, so that the answer carries its newer
// status.
inline constexpr qsizetype kStatusRefreshWindow = 50;
YVN_APP_EXPORT qint64 statusRefreshAfter(const JsonList& held,
                                         const std::optional<QJsonObject>& user, qint64 cursor);

// Whether `message` was sent by `user` (both ids numbers and equal).
YVN_APP_EXPORT bool isOwnMessage(const std::optional<QJsonObject>& user,
                                 const QJsonObject& message);

// The messages of `received` whose ids are not held yet, in their order; their ids join
// `heldIds`, which is rebuilt from `held` first when its size no longer matches (another writer
// replaced the list). A complete "everything after the cursor" answer (`advancesCursor`) moves
// `cursor` to the highest id it holds, never back.
YVN_APP_EXPORT JsonList takeNewMessages(const JsonList& held, QSet<qint64>& heldIds, qint64& cursor,
                                        const JsonList& received, bool advancesCursor);

YVN_APP_EXPORT QString conversationTitle(const QJsonObject& conversation,
                                         const QString& fallback = QString());
YVN_APP_EXPORT QString conversationPreview(const QJsonObject& conversation);

} // namespace yvn
