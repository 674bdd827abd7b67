#pragma once

// The vocabulary of quotes and orders and the pure rules the panels follow, kept apart from
// any widget so that they can be tested on their own.

#include "app_export.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace yvn {

using OrderFilters = QMap<QString, QString>;

// ---- Users ------------------------------------------------------------------------------
YVN_APP_EXPORT bool isCustomerUser(const std::optional<QJsonObject>& user);
YVN_APP_EXPORT bool isStaffUser(const std::optional<QJsonObject>& user);
YVN_APP_EXPORT bool isOwnerUser(const std::optional<QJsonObject>& user);

// ---- Quotes -----------------------------------------------------------------------------
// A key counts as set when present and not null.
YVN_APP_EXPORT bool hasValue(const QJsonObject& record, const QString& key);
YVN_APP_EXPORT QString quoteActionLabel(const QString& action);
// The display text of one history snapshot (a JSON text of the quote at that event).
YVN_APP_EXPORT QString quoteSnapshotText(const QJsonValue& value);
// "有效期已到，须重新报价", "已撤回：<reason>", or empty while the quote is available.
YVN_APP_EXPORT QString quoteUnavailableLine(const QJsonObject& quote);
// The preference entry that keeps the idempotency key of one quote's order.
YVN_APP_EXPORT QString pendingOrderPreferenceKey(const QString& sessionScope, qint64 userId,
                                                 qint64 quoteId);
// "yvn-<microseconds>-<0..4294967295>".
YVN_APP_EXPORT QString newIdempotencyKey(qint64 nowMicros, quint32 random);
// The in-memory key map is held per account and server, like the stored entry.
YVN_APP_EXPORT QString orderKeyScope(const QString& sessionScope, qint64 userId);

// ---- Orders -----------------------------------------------------------------------------
YVN_APP_EXPORT const QStringList& orderStatuses();
// 1..4 on the progress bar; 0 for statuses without one.
YVN_APP_EXPORT int orderStatusStep(const QString& status);
YVN_APP_EXPORT QString orderRequestKindLabel(const QString& kind);
// "YYYY-MM-DD HH:mm" in local time, or the text as sent when it is no date-time.
YVN_APP_EXPORT QString orderDate(const QJsonValue& value);
// The next status the institution moves an order to, or empty.
YVN_APP_EXPORT QString nextOrderStatus(const QString& status);

// The panel's own choices, and the filter map they stand for.
struct OrderPanelChoice {
    QString status = QStringLiteral("all");
    QString query;
    QString range = QStringLiteral("all"); // "all", "month", "quarter"
    bool history = false;
};
YVN_APP_EXPORT OrderFilters orderFilterMap(const OrderPanelChoice& choice, const QDate& today);
YVN_APP_EXPORT OrderPanelChoice orderChoiceFrom(const OrderFilters& filters, const QDate& today);
// The loaded orders newest first, by the text of `created_at`; the list itself is untouched.
YVN_APP_EXPORT QList<QJsonObject> ordersNewestFirst(QList<QJsonObject> orders);

} // namespace yvn
