/*
 * Supplies the trade tests with JSON records shaped like server answers, a logged-in state, and
 * helpers for reading widgets and request queries. The record builders fill in every field with a
 * default and let a test override some, and the page builders wrap such records in a list answer.
 * The default ids fit together: orders belong to customer 10 and provider 20, logIn uses 10 unless
 * told otherwise, and staff point to owner 20. A test calls TradeFixture::begin first and goes on
 * only if it returns true.
 */
#pragma once

#include "gui_driver.h"
#include "state/home_page_state.h"
#include "state_fixture.h"
#include "task_run.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <qcoro/qcorotask.h>

namespace yvn::test {

inline QJsonObject quoteRecord(int id, QJsonObject extra = {}) {
    QJsonObject quote{{"id", id},
                      {"service_id", 5},
                      {"service_title", QStringLiteral("代理记账%1").arg(id)},
                      {"service_content", QStringLiteral("每月做账")},
                      {"service_scope", QStringLiteral("12个月")},
                      {"amount", "3600.00"},
                      {"revision", 1},
                      {"expires_at", "2030-01-01T00:00:00+08:00"},
                      {"provider_name", QStringLiteral("云帆")},
                      {"customer_name", QStringLiteral("演示客户")},
                      {"events", QJsonArray()}};
    // insert replaces a key that already exists, so extra wins over the defaults.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        quote.insert(it.key(), it.value());
    return quote;
}

// The total is given apart from the list, so a test can announce more quotes than this page
// carries.
inline QJsonObject quotePage(QList<QJsonObject> quotes, int total) {
    QJsonArray items;
    for (const QJsonObject& quote : quotes)
        items.append(quote);
    return {{"items", items}, {"total", total}};
}

// The order number is the id padded to six digits, so 7 gives YV000007. The day is id % 28 + 1,
// which stays valid in January but wraps: id 27 falls on the 28th and id 28 on the 1st, so later
// ids are not always newer.
inline QJsonObject orderRecord(int id, const QString& status, QJsonObject extra = {}) {
    QJsonObject order{
        {"id", id},
        {"order_no", QStringLiteral("YV%1").arg(id, 6, 10, QLatin1Char('0'))},
        {"status", status},
        {"service", QJsonObject{{"title", QStringLiteral("服务%1").arg(id)},
                                {"provider_name", QStringLiteral("云帆")},
                                {"provider_username", "vendor_demo"},
                                {"provider_id", 20}}},
        {"customer", QJsonObject{{"display_name", QStringLiteral("演示客户")},
                                 {"username", "demo_customer"},
                                 {"id", 10}}},
        {"price", "100.00"},
        {"created_at",
         QStringLiteral("2026-01-%1T10:00:00+08:00").arg(id % 28 + 1, 2, 10, QLatin1Char('0'))},
        {"events", QJsonArray()},
        {"requests", QJsonArray()}};
    // The merge is shallow: an extra "service" holding only a title drops the default provider
    // fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

inline QJsonObject orderPage(QList<QJsonObject> orders, int total, QJsonObject stats = {}) {
    QJsonArray items;
    for (const QJsonObject& order : orders)
        items.append(order);
    return {{"items", items}, {"total", total}, {"stats", stats}};
}

enum class Who { Customer, Owner, Staff };

// Sets the account directly, with no login request. For an owner of the default orders pass id 20,
// as 10 is their customer. The refresh is scheduled last, when token and user are both in place.
inline void logIn(HomePageState& state, Who who, int id = 10) {
    state._token = QStringLiteral("token-%1").arg(id);
    QJsonObject user{{"id", id}, {"username", QStringLiteral("user%1").arg(id)}};
    user.insert("role", who == Who::Customer ? "customer" : "provider");
    // Owner and staff share the provider role; only this field tells them apart.
    if (who == Who::Staff)
        user.insert("institution_owner_id", 20);
    state._user = user;
    state._scheduleRefresh();
}

template <typename T> QList<T*> visibleChildren(QWidget* root, const QString& name) {
    QList<T*> shown;
    for (T* child : root->findChildren<T*>(name)) {
        // Visibility is judged relative to root, so this also works while root itself has not been
        // shown.
        if (child->isVisibleTo(root))
            shown.append(child);
    }
    return shown;
}

// Percent escapes are decoded, so %3A comes back as a colon. A missing key gives an empty string,
// just like a key with no value.
inline QString queryValue(const QString& query, const QString& key) {
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

// A state launched against the test backend, logged in, without its poll getting in the way.
struct TradeFixture : StateFixture {
    bool begin(Who who, int id = 10) {
        // Leaves before state is dereferenced, so callers must check the result.
        if (!startState())
            return false;
        state->_pollTimer->stop();
        logIn(*state, who, id);
        return true;
    }
};

} // namespace yvn::test
