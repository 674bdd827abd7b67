/*
 * Fills a database with one conversation between two demo accounts, its quotes and an order, as if
 * the trade had happened over the past days. Accounts and services are looked up by name, so they
 * have to exist before this runs. Each quote then goes through the same stages as far as its table
 * entry says: creation, confirmation by both sides, order. Rows and their event history are
 * written side by side with matching times, and a marker in the database's meta values stops a
 * second run.
 */
#include "trade_demo_data.h"

#include "database.h"
#include "demo_data.h"
#include "json_answers.h"
#include "server_context.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace yvn::dev {

namespace {

// Gives 0 when there is no such user, which the caller takes as "not seeded yet".
qint64 userId(const Database& db, const QString& username) {
    return db.scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username}, 0)
        .toLongLong();
}

// The title has to equal the stored one exactly; 0 means the provider has no such service.
qint64 serviceId(const Database& db, qint64 provider, const QString& title) {
    return db
        .scalar(QStringLiteral("SELECT id FROM services WHERE provider_id = ? AND title = ?"),
                {provider, title}, 0)
        .toLongLong();
}

// One quote and how far it gets. orderStatus is read only for a confirmed quote, since the loop
// leaves an unconfirmed one before looking at it.
struct DemoQuote {
    QString service;
    QString content;
    QString scope;
    qint64 cents;
    bool confirmed;
    const char* orderStatus; // null: not ordered
};

} // namespace

bool seedTradeDemoData(ServerContext& context) {
    const Database& db = context.db;
    if (db.meta(QStringLiteral("trade_demo_seeded")) == QLatin1String("1"))
        return false;
    const qint64 customer = userId(db, DemoAccounts::kCustomer);
    const qint64 provider = userId(db, DemoAccounts::kInstitution);
    // Leaves without setting the marker, so a later call can still seed once both accounts exist.
    if (customer == 0 || provider == 0)
        return false;
    const qint64 now = context.now();
    Database::Transaction transaction(db);
    db.run(QStringLiteral("INSERT OR IGNORE INTO conversations(customer_id, provider_id,"
                          " created_at, updated_at) VALUES(?, ?, ?, ?)"),
           {customer, provider, now - 3 * 86400, now - 3 * 86400});
    // The insert above may have been ignored, so the id is read back instead of taken from the
    // insert.
    const qint64 conversation =
        db.scalar(QStringLiteral("SELECT id FROM conversations WHERE customer_id = ?"
                                 " AND provider_id = ?"),
                  {customer, provider})
            .toLongLong();
    // Amounts are in cents: 280000 is 2800.00. The first quote ends as an accepted order, the
    // second stays confirmed without one.
    const QList<DemoQuote> quotes = {
        {QStringLiteral("有限公司注册一站式代办"),
         QStringLiteral("核名、章程、营业执照、刻章、银行开户全流程代办。"),
         QStringLiteral("含一次核名驳回后的重新提交；不含注册地址租赁。"), 280000, true,
         "accepted"},
        {QStringLiteral("小规模纳税人代理记账"),
         QStringLiteral("每月做账报税、季度申报、年度汇算清缴与工商年报。"),
         QStringLiteral("服务期12个月，票据每月5日前提交。"), 360000, true, nullptr},
    };
    qint64 day = 3;
    for (const DemoQuote& demo : quotes) {
        // The day counts down even if the service turns out to be missing: the first quote is
        // three days old, like the conversation, and the second two.
        const qint64 created = now - day-- * 86400;
        // Counted from now, not from the creation time, so both quotes stay open for 30 days after
        // seeding.
        const qint64 expires = now + 30 * 86400;
        const qint64 service = serviceId(db, provider, demo.service);
        // The marker is still set at the end, so a quote skipped here is not added by a later
        // call.
        if (service == 0)
            continue;
        const qint64 quote =
            db.insert(QStringLiteral("INSERT INTO quotes(conversation_id, provider_id, customer_id,"
                                     " service_id, service_content, service_scope, amount_cents,"
                                     " expires_at, revision, created_at, updated_at)"
                                     " VALUES(?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                      {conversation, provider, customer, service, demo.content, demo.scope,
                       demo.cents, expires, created, created});
        // The event keeps its own copy of the terms, with the expiry as text where the quotes row
        // holds seconds.
        const QJsonObject snapshot{{QStringLiteral("service_content"), demo.content},
                                   {QStringLiteral("service_scope"), demo.scope},
                                   {QStringLiteral("amount_cents"), demo.cents},
                                   {QStringLiteral("expires_at"), isoTime(expires)}};
        db.run(QStringLiteral("INSERT INTO quote_events(quote_id, actor_id, action, revision,"
                              " snapshot_json, created_at) VALUES(?, ?, 'quote_created', 1, ?, ?)"),
               {quote, provider,
                QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)),
                created});
        if (!demo.confirmed)
            continue;
        // The side is stored as it is in the confirmation and becomes the event's action with a
        // suffix, as in "provider_confirmed". Both sides confirm ten minutes after creation.
        for (const auto& [side, who] : {std::pair{QStringLiteral("provider"), provider},
                                        std::pair{QStringLiteral("customer"), customer}}) {
            db.run(QStringLiteral("INSERT INTO quote_confirmations(quote_id, revision, side,"
                                  " user_id, confirmed_at) VALUES(?, 1, ?, ?, ?)"),
                   {quote, side, who, created + 600});
            db.run(QStringLiteral("INSERT INTO quote_events(quote_id, actor_id, action, revision,"
                                  " created_at) VALUES(?, ?, ?, 1, ?)"),
                   {quote, who, side + QStringLiteral("_confirmed"), created + 600});
        }
        if (!demo.orderStatus)
            continue;
        // The order number is a constant, so only one entry in the list can have an order status
        // without repeating it. The order comes 20 minutes after the quote and last changes at 30.
        const qint64 order = db.insert(
            QStringLiteral("INSERT INTO orders(order_no, quote_id, customer_id, provider_id,"
                           " service_id, service_title, price_cents, agreed_content,"
                           " agreed_scope, status, created_at, updated_at)"
                           " VALUES('YVDEMO000001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {quote, customer, provider, service, demo.service, demo.cents, demo.content, demo.scope,
             QString::fromLatin1(demo.orderStatus), created + 1200, created + 1800});
        // The two rows point at each other, and the order needs the quote's id first, so the quote
        // gets its order_id afterwards.
        db.run(QStringLiteral("UPDATE quotes SET order_id = ? WHERE id = ?"), {order, quote});
        db.run(QStringLiteral("INSERT INTO quote_events(quote_id, actor_id, action, revision,"
                              " created_at) VALUES(?, ?, 'order_created', 1, ?)"),
               {quote, customer, created + 1200});
        // Two history rows in one statement: the customer opens the order as pending, then the
        // provider moves it to the final status at the same time as the order's updated_at.
        db.run(QStringLiteral("INSERT INTO order_events(order_id, to_status, actor_id,"
                              " changed_at) VALUES(?, 'pending', ?, ?), (?, ?, ?, ?)"),
               {order, customer, created + 1200, order, QString::fromLatin1(demo.orderStatus),
                provider, created + 1800});
    }
    // Set before the commit, so the marker and the demo rows are stored together.
    db.setMeta(QStringLiteral("trade_demo_seeded"), QStringLiteral("1"));
    transaction.commit();
    return true;
}

} // namespace yvn::dev
