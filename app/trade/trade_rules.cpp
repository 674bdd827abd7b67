/*
 * Turns the JSON records and codes of quotes and orders into display text, keys, filters and a
 * sorted list. The only data kept between calls are two constant tables. `hasValue` is the test
 * for a set field that other rules build on, `orderStatuses` gives the order behind
 * `orderStatusStep`, and `orderFilterMap` and `orderChoiceFrom` convert in opposite directions.
 */
#include "trade/trade_rules.h"
#include "ui/people_time.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <utility>

namespace yvn {

bool hasValue(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    return !value.isUndefined() && !value.isNull();
}

bool isCustomerUser(const std::optional<QJsonObject>& user) {
    return user && user->value(QStringLiteral("role")).toString() == QStringLiteral("customer");
}

bool isStaffUser(const std::optional<QJsonObject>& user) {
    return user && hasValue(*user, QStringLiteral("institution_owner_id"));
}

// A provider account with an `institution_owner_id` set is staff, not owner, so the two tests
// never both hold.
bool isOwnerUser(const std::optional<QJsonObject>& user) {
    return user && user->value(QStringLiteral("role")).toString() == QStringLiteral("provider") &&
           !isStaffUser(user);
}

QString quoteActionLabel(const QString& action) {
    static const QMap<QString, QString> labels{
        {QStringLiteral("quote_created"), QStringLiteral("提交报价")},
        {QStringLiteral("quote_revised"), QStringLiteral("修改报价，原确认失效")},
        {QStringLiteral("customer_confirmed"), QStringLiteral("客户确认")},
        {QStringLiteral("provider_confirmed"), QStringLiteral("机构确认")},
        {QStringLiteral("order_created"), QStringLiteral("客户下单")},
    };
    // An unknown action is shown as its raw code rather than as an empty label.
    return labels.value(action, action);
}

QString quoteSnapshotText(const QJsonValue& value) {
    const QString failed = QStringLiteral("历史快照暂无法读取");
    // The snapshot may arrive as JSON text or as an already parsed object; the latter is
    // serialized so that both go through the same parse and object check.
    const QString text =
        value.isString()
            ? value.toString()
            : QString::fromUtf8(
                  QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failed;
    const QJsonObject snapshot = document.object();
    const QJsonValue cents = snapshot.value(QStringLiteral("amount_cents"));
    // An amount that is missing or not a number makes the whole snapshot unreadable, whereas a
    // missing content or scope only leaves its line empty. An amount of 12345 cents is shown as
    // ¥123.45.
    if (!cents.isDouble())
        return failed;
    const QJsonValue expires = snapshot.value(QStringLiteral("expires_at"));
    const QString until =
        expires.isUndefined() || expires.isNull() ? QStringLiteral("未记录") : peopleTime(expires);
    return QStringList{
        QStringLiteral("内容：") + snapshot.value(QStringLiteral("service_content")).toString(),
        QStringLiteral("范围：") + snapshot.value(QStringLiteral("service_scope")).toString(),
        QStringLiteral("金额：¥") + QString::number(cents.toDouble() / 100.0, 'f', 2),
        QStringLiteral("有效至：") + until}
        .join(QLatin1Char('\n'));
}

QString quoteUnavailableLine(const QJsonObject& quote) {
    if (!quote.value(QStringLiteral("unavailable")).toBool())
        return {};
    // Without a withdrawal time, an unavailable quote is taken to have expired.
    if (!hasValue(quote, QStringLiteral("withdrawn_at")))
        return QStringLiteral("有效期已到，须重新报价");
    return QStringLiteral("已撤回：") + quote.value(QStringLiteral("withdrawal_reason")).toString();
}

QString pendingOrderPreferenceKey(const QString& sessionScope, qint64 userId, qint64 quoteId) {
    // Encoded so that the scope adds only ASCII letters, digits, `-`, `_` and `=` to the key:
    // scope `a`, user 7 and quote 42 give `yvn_pending_quote_YQ==_7_42`.
    const QByteArray scope = sessionScope.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
    return QStringLiteral("yvn_pending_quote_") + QString::fromLatin1(scope) + QLatin1Char('_') +
           QString::number(userId) + QLatin1Char('_') + QString::number(quoteId);
}

QString newIdempotencyKey(qint64 nowMicros, quint32 random) {
    return QStringLiteral("yvn-%1-%2").arg(nowMicros).arg(random);
}

QString orderKeyScope(const QString& sessionScope, qint64 userId) {
    return sessionScope + QLatin1Char('\n') + QString::number(userId);
}

const QStringList& orderStatuses() {
    // The order matters: `orderStatusStep` counts by position, and `cancelled` must stay behind
    // the four steps of the bar.
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("accepted"),
                                      QStringLiteral("processing"), QStringLiteral("completed"),
                                      QStringLiteral("cancelled")};
    return statuses;
}

int orderStatusStep(const QString& status) {
    const qsizetype index = orderStatuses().indexOf(status);
    // Positions 0 to 3 become steps 1 to 4, so `processing` gives 3; `cancelled` at 4 and an
    // unknown status at -1 give 0.
    return index >= 0 && index < 4 ? int(index) + 1 : 0;
}

QString orderRequestKindLabel(const QString& kind) {
    return kind == QStringLiteral("delivery") ? QStringLiteral("交付验收")
                                              : QStringLiteral("协商取消");
}

QString orderDate(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return {};
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return text;
    // At UTC+8, `2024-05-01T08:30:00Z` becomes `2024-05-01 16:30`.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString nextOrderStatus(const QString& status) {
    if (status == QStringLiteral("pending"))
        return QStringLiteral("accepted");
    if (status == QStringLiteral("accepted"))
        return QStringLiteral("processing");
    if (status == QStringLiteral("processing"))
        return QStringLiteral("completed");
    return {};
}

OrderFilters orderFilterMap(const OrderPanelChoice& choice, const QDate& today) {
    OrderFilters filters;
    // History wins over status: with both chosen only `history` enters the map, so the status is
    // back at `all` when the map is read again.
    if (choice.history)
        filters.insert(QStringLiteral("history"), QStringLiteral("1"));
    else if (choice.status != QStringLiteral("all"))
        filters.insert(QStringLiteral("status"), choice.status);
    const QString query = choice.query.trimmed();
    if (!query.isEmpty())
        filters.insert(QStringLiteral("q"), query);
    // `all` and any unknown range add no start date. With today at 2024-03-31, `month` gives
    // 2024-03-01 and `quarter` gives 2024-01-01.
    if (choice.range == QStringLiteral("month"))
        filters.insert(QStringLiteral("start_date"), today.addDays(-30).toString(Qt::ISODate));
    else if (choice.range == QStringLiteral("quarter"))
        filters.insert(QStringLiteral("start_date"), today.addDays(-90).toString(Qt::ISODate));
    return filters;
}

OrderPanelChoice orderChoiceFrom(const OrderFilters& filters, const QDate& today) {
    OrderPanelChoice choice;
    choice.history = filters.value(QStringLiteral("history")) == QStringLiteral("1");
    choice.status = filters.value(QStringLiteral("status"), QStringLiteral("all"));
    choice.query = filters.value(QStringLiteral("q"));
    const QDate start = QDate::fromString(filters.value(QStringLiteral("start_date")), Qt::ISODate);
    // The map holds a date, not a range, so the range is worked out from its age: 30 days reads as
    // `month`, 90 as `quarter`, and 31 still counts as `month`. A missing or malformed date leaves
    // the range at `all`.
    if (start.isValid())
        choice.range =
            start.daysTo(today) > 31 ? QStringLiteral("quarter") : QStringLiteral("month");
    return choice;
}

QList<QJsonObject> ordersNewestFirst(QList<QJsonObject> orders) {
    // Each order's time is read once, not on every comparison of a long list.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(orders.size());
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QJsonValue value = orders[i].value(QStringLiteral("created_at"));
        // A missing time becomes an empty text, which sorts last.
        keys.append({value.isString() ? value.toString() : value.toVariant().toString(), i});
    }
    // Texts are compared, not dates, so newest-first relies on timestamps sharing one format and
    // offset. Orders with equal times keep their given order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QJsonObject> sorted;
    sorted.reserve(orders.size());
    for (const auto& key : std::as_const(keys))
        sorted.append(orders[key.second]);
    return sorted;
}

} // namespace yvn
