#include "chat/chat_rules.h"

#include <QJsonValue>

namespace yvn {

namespace {

// Text of a record field: a string as is, a number in its plain form, else empty.
QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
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
    return own.isDouble() && sender.isDouble() && own.toInteger() == sender.toInteger();
}

JsonList takeNewMessages(const JsonList& held, QSet<qint64>& heldIds, qint64& cursor,
                         const JsonList& received, bool advancesCursor) {
    const auto idOf = [](const QJsonObject& record) {
        return record.value(QStringLiteral("id")).toInteger();
    };
    if (received.isEmpty())
        return {};
    if (heldIds.size() != held.size()) {
        heldIds.clear();
        for (const QJsonObject& message : held)
            heldIds.insert(idOf(message));
    }
    JsonList fresh;
    qint64 highest = cursor;
    for (const QJsonObject& message : received) {
        const qint64 id = idOf(message);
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

bool isStaffMember(const std::optional<QJsonObject>& user) {
    if (!user)
        return false;
    const QJsonValue owner = user->value(QStringLiteral("institution_owner_id"));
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
        auto existing = std::find_if(options.begin(), options.end(),
                                     [&](const ChoiceOption& o) { return o.value == username; });
        if (existing != options.end())
            existing->label = label;
        else
            options.append({username, label});
    }
    return options;
}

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
    return QString();
}

QString conversationTitle(const QJsonObject& conversation, const QString& fallback) {
    const QJsonValue peer = conversation.value(QStringLiteral("peer_name"));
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
