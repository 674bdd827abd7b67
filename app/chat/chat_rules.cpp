/*
 * Holds the chat's decisions as functions over JSON records: which received messages are new, how
 * delivery states advance, who counts as staff, owner or customer, and which texts are shown. They
 * keep no state of their own; the caller passes in the held messages, their id set and the cursor,
 * and some functions change these in place. The held list must be in ascending id order, because
 * the status functions search it by halves or stop early. Delivery states only move forward, so
 * late or repeated answers do no harm.
 */
#include "chat/chat_rules.h"

#include <QJsonValue>

#include <algorithm>

namespace yvn {

namespace {

// Text of a record field: a string as is, a number in its plain form, else empty.
QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    // 17 significant digits are enough to tell any two doubles apart, and the "g" form drops
    // trailing zeros, so 42 gives "42".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

} // namespace

bool isOwnMessage(const std::optional<QJsonObject>& user, const QJsonObject& message) {
    if (!user)
        return false;
    const QJsonValue own = user->value(QStringLiteral("id"));
    const QJsonValue sender = message.value(QStringLiteral("sender_id"));
    // Both ids must be numbers: two missing ids would otherwise both read as 0 and match.
    return own.isDouble() && sender.isDouble() && own.toInteger() == sender.toInteger();
}

// Returns the received messages that are not held yet, in the order received, and adds their ids
// to heldIds; the caller has to append them to the held list. With 1 to 5 held and the cursor at
// 5, receiving 5 and 7 returns only 7. The cursor then moves to 7, or stays at 5 without
// advancesCursor, so that a message 6 is still fetched later.
JsonList takeNewMessages(const JsonList& held, QSet<qint64>& heldIds, qint64& cursor,
                         const JsonList& received, bool advancesCursor) {
    const auto idOf = [](const QJsonObject& record) {
        return record.value(QStringLiteral("id")).toInteger();
    };
    if (received.isEmpty())
        return {};
    // A difference in size shows that the id set no longer belongs to the list, and it is rebuilt.
    // Only sizes are compared, so a caller that swaps in another list of equal length must clear
    // the set itself.
    if (heldIds.size() != held.size()) {
        heldIds.clear();
        for (const QJsonObject& message : held)
            heldIds.insert(idOf(message));
    }
    JsonList fresh;
    qint64 highest = cursor;
    for (const QJsonObject& message : received) {
        const qint64 id = idOf(message);
        // Duplicates count towards the cursor too, and starting from the old cursor keeps it from
        // moving back.
        highest = qMax(highest, id);
        if (heldIds.contains(id))
            continue;
        heldIds.insert(id);
        fresh.append(message);
    }
    if (advancesCursor)
        cursor = highest;
    return fresh;
}

QString clientMessageId(const QByteArray& randomBytes) {
    // The URL-safe alphabet without padding keeps "+", "/" and "=" out of the id; 16 bytes give 22
    // characters.
    return QString::fromLatin1(
        randomBytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString withReturnedText(const QString& returned, const QString& typed) {
    // The returned text goes above what was typed in the meantime, so neither is lost; typed text
    // of blanks alone is dropped.
    return typed.trimmed().isEmpty() ? returned : returned + QLatin1Char('\n') + typed;
}

namespace {

// Gives the states an order to compare by. A missing or unknown status ranks 0, so it never
// replaces a known one.
int deliveryRank(const QJsonValue& status) {
    const QString text = status.toString();
    if (text == QLatin1String("sent"))
        return 1;
    if (text == QLatin1String("delivered"))
        return 2;
    if (text == QLatin1String("read"))
        return 3;
    return 0;
}

qint64 messageIdOf(const QJsonObject& record) {
    return record.value(QStringLiteral("id")).toInteger();
}

const QString kDeliveryStatus = QStringLiteral("delivery_status");

// Moves one message's status forward to `status`; whether it moved.
bool raiseStatus(QJsonObject& message, const QJsonValue& status) {
    if (deliveryRank(status) <= deliveryRank(message.value(kDeliveryStatus)))
        return false;
    message.insert(kDeliveryStatus, status);
    return true;
}

} // namespace

// Copies newer states from received records onto held messages with the same id and tells whether
// any moved. Ids that are not held are skipped, not added.
bool refreshDeliveryStatus(JsonList& held, const JsonList& received) {
    bool changed = false;
    for (const QJsonObject& message : received) {
        const QJsonValue status = message.value(kDeliveryStatus);
        if (deliveryRank(status) == 0)
            continue;
        const qint64 id = messageIdOf(message);
        // Read through a const view: writing to the list copies it when it is shared, so only
        // a status that moves is written.
        const JsonList& view = held;
        const auto at = std::lower_bound(
            view.begin(), view.end(), id,
            [](const QJsonObject& entry, qint64 wanted) { return messageIdOf(entry) < wanted; });
        if (at == view.end() || messageIdOf(*at) != id)
            continue;
        if (deliveryRank(status) > deliveryRank(at->value(kDeliveryStatus)))
            changed |= raiseStatus(held[at - view.begin()], status);
    }
    return changed;
}

// Applies a peer's receipt to the user's own messages. With delivery up to 8 and reading up to 5,
// own message 9 stays as it is, 7 becomes delivered and 4 becomes read. A message already read is
// not lowered by a smaller receipt.
bool applyReceipt(JsonList& held, const std::optional<QJsonObject>& user, qint64 deliveredUpTo,
                  qint64 readUpTo) {
    bool changed = false;
    // Newest first: once an own message already read is reached, every older one is read too.
    for (qsizetype i = held.size() - 1; i >= 0; --i) {
        const QJsonObject& message = held.at(i);
        if (!isOwnMessage(user, message))
            continue;
        const qint64 id = messageIdOf(message);
        if (deliveryRank(message.value(kDeliveryStatus)) == 3 && id <= readUpTo)
            break;
        if (id <= readUpTo)
            changed |= raiseStatus(held[i], QStringLiteral("read"));
        else if (id <= deliveredUpTo)
            changed |= raiseStatus(held[i], QStringLiteral("delivered"));
    }
    return changed;
}

// Gives the id after which to fetch so that the answer also covers own messages whose state can
// still change. With the cursor at 50 and own message 40 only sent, the result is 39, so 40 comes
// again. If none in the window is waiting, the cursor is returned unchanged.
qint64 statusRefreshAfter(const JsonList& held, const std::optional<QJsonObject>& user,
                          qint64 cursor) {
    // Only the newest messages are looked at: a peer who never reads must not make every poll
    // fetch a long history again. Older labels follow the receipts.
    for (qsizetype i = qMax(qsizetype(0), held.size() - kStatusRefreshWindow); i < held.size();
         ++i) {
        const QJsonObject& message = held.at(i);
        const int rank = deliveryRank(message.value(kDeliveryStatus));
        // The list ascends, so the first match is the oldest waiting message and the later ones
        // are covered with it. Rank 0 is passed over, as such a message shows no state to follow.
        if (isOwnMessage(user, message) && rank > 0 && rank < 3)
            return qMin(cursor, messageIdOf(message) - 1);
    }
    return cursor;
}

bool isStaffMember(const std::optional<QJsonObject>& user) {
    if (!user)
        return false;
    const QJsonValue owner = user->value(QStringLiteral("institution_owner_id"));
    // Presence alone decides: an absent or null owner id means the user is not staff, whatever the
    // role says.
    return !owner.isUndefined() && !owner.isNull();
}

bool isInstitutionOwner(const std::optional<QJsonObject>& user) {
    return user && user->value(QStringLiteral("role")).toString() == QLatin1String("provider") &&
           !isStaffMember(user);
}

bool isCustomer(const std::optional<QJsonObject>& user) {
    return user && user->value(QStringLiteral("role")).toString() == QLatin1String("customer");
}

QList<ChoiceOption> providerChoices(const JsonList& services) {
    QList<ChoiceOption> options;
    for (const QJsonObject& service : services) {
        const QString username = textOf(service.value(QStringLiteral("provider_username")));
        if (username.isEmpty())
            continue;
        const QJsonValue name = service.value(QStringLiteral("provider_name"));
        const QString label = name.isUndefined() || name.isNull() ? username : textOf(name);
        // Several services of one provider give one choice, kept at its first position with the
        // label of the last service.
        auto existing = std::find_if(options.begin(), options.end(),
                                     [&](const ChoiceOption& o) { return o.value == username; });
        if (existing != options.end())
            existing->label = label;
        else
            options.append({username, label});
    }
    return options;
}

// The first order whose customer has this username decides. If that customer has no numeric id or
// no conversation, the search ends without looking at later orders.
std::optional<QJsonObject> staffConversationFor(const QString& username, const JsonList& orders,
                                                const JsonList& conversations) {
    for (const QJsonObject& order : orders) {
        const QJsonObject customer = order.value(QStringLiteral("customer")).toObject();
        if (textOf(customer.value(QStringLiteral("username"))) != username)
            continue;
        const QJsonValue customerId = customer.value(QStringLiteral("id"));
        if (!customerId.isDouble())
            return std::nullopt;
        for (const QJsonObject& conversation : conversations) {
            // A conversation without a peer id reads as -1 rather than 0, so it cannot match a
            // customer id of 0.
            if (conversation.value(QStringLiteral("peer_user_id")).toInteger(-1) ==
                customerId.toInteger())
                return conversation;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList quickReplies(const std::optional<QJsonObject>& user) {
    if (user && user->value(QStringLiteral("role")).toString() == QLatin1String("provider"))
        return {QStringLiteral("您好，请问需要办理什么服务？"),
                QStringLiteral("请提供相关材料，我帮您确认办理要求。"),
                QStringLiteral("已收到您的资料，正在处理。"),
                QStringLiteral("服务进度已更新，请查看订单。")};
    // Customers get these, and so does a caller without a user.
    return {QStringLiteral("您好，我想咨询这项服务。"), QStringLiteral("请问需要准备哪些材料？"),
            QStringLiteral("请问费用和办理时间是多少？"),
            QStringLiteral("想了解一下当前办理进度。")};
}

QStringList reportReasons() {
    return {QStringLiteral("spam"), QStringLiteral("harassment"), QStringLiteral("fraud"),
            QStringLiteral("privacy"), QStringLiteral("other")};
}

QString deliveryLabel(const QJsonValue& status) {
    const QString text = status.toString();
    if (text == QLatin1String("sent"))
        return QStringLiteral("已发送");
    if (text == QLatin1String("delivered"))
        return QStringLiteral("已送达");
    if (text == QLatin1String("read"))
        return QStringLiteral("已读");
    // An unknown or missing status gives an empty label.
    return QString();
}

QString conversationTitle(const QJsonObject& conversation, const QString& fallback) {
    const QJsonValue peer = conversation.value(QStringLiteral("peer_name"));
    // Only an absent or null name falls through to the title and then to the fallback; an empty
    // name is returned as it is.
    if (!peer.isUndefined() && !peer.isNull())
        return textOf(peer);
    const QJsonValue title = conversation.value(QStringLiteral("title"));
    if (!title.isUndefined() && !title.isNull())
        return textOf(title);
    return fallback;
}

QString conversationPreview(const QJsonObject& conversation) {
    const QJsonValue last = conversation.value(QStringLiteral("last_message"));
    if (last.isUndefined() || last.isNull())
        return QStringLiteral("开始咨询");
    return textOf(last);
}

} // namespace yvn
