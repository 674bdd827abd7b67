// Orders: placing the order of a quote both sides confirmed (once per idempotency key) and the
// filtered, paged order list with its counts per status.

#include "endpoints.h"

#include "auth.h"
#include "listing_filters.h"
#include "order_actions.h"
#include "router.h"
#include "server_context.h"
#include "trade_records.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTimeZone>

namespace yvn::dev {

namespace {

constexpr qint64 kDefaultOrderPage = 20;
constexpr qint64 kMaxOrderPage = 100;
// Counted in characters of the trimmed key; a longer key is refused, not shortened, since two long
// keys could otherwise become the same one.
constexpr int kMaxKeyLength = 128;
// The values the status filter of the list accepts, matching those written by placeOrder and the
// order moves.
const QStringList kStatuses = {QStringLiteral("pending"), QStringLiteral("accepted"),
                               QStringLiteral("processing"), QStringLiteral("completed"),
                               QStringLiteral("cancelled")};

// Builds "YV", the day and the next row number padded to six digits: with a highest id of 41 the
// number ends in 000042. Larger numbers simply grow wider. It has to run in the transaction that
// inserts the order, because the number is taken from the rows present at that moment.
QString newOrderNumber(const ServerContext& context) {
    const qint64 next =
        context.db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM orders"))
            .toLongLong();
    // The day is that of UTC+8, whatever zone the server runs in: an order at 18:00 UTC already
    // carries the next day's date.
    const QDate day = QDateTime::fromSecsSinceEpoch(context.now(), QTimeZone(8 * 3600)).date();
    return QStringLiteral("YV%1%2")
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(next, 6, 10, QLatin1Char('0'));
}

// Turns a confirmed quote into an order. The checks run from the caller, to the key, to the
// ownership of the quote, to an earlier use of the key, and only then to the state of the quote.
// That order decides which answer a repeated request gets.
Reply placeOrder(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    refuseStaffAction(caller);
    if (!caller.isCustomer())
        refuse::forbidden(QStringLiteral("只有报价的客户可以下单。"));
    const QString key = QString::fromUtf8(request.header("idempotency-key")).trimmed();
    if (key.isEmpty() || key.size() > kMaxKeyLength)
        refuse::badRequest(QStringLiteral("下单请求缺少有效的幂等键，请重试。"));
    const QJsonObject body = request.jsonObject();
    const qint64 quoteId =
        positiveId(body, QStringLiteral("quote_id"), QStringLiteral("报价不存在。"));

    // Later code reads these columns by position, 0 to 11, so a new one belongs at the end. The
    // subquery counts confirmations of the current revision only, which means that a revised quote
    // starts again from zero.
    QSqlQuery quote = context.db.run(
        QStringLiteral("SELECT q.customer_id, q.provider_id, q.revision, q.withdrawn_at,"
                       " q.expires_at, q.order_id, q.service_id, s.title, q.amount_cents,"
                       " q.service_content, q.service_scope,"
                       " (SELECT COUNT(*) FROM quote_confirmations c WHERE c.quote_id = q.id"
                       "  AND c.revision = q.revision)"
                       " FROM quotes q JOIN services s ON s.id = q.service_id WHERE q.id = ?"),
        {quoteId});
    // Ownership first: a key is never replayed for a quote the caller may not order.
    if (!quote.next() || quote.value(0).toLongLong() != caller.userId)
        refuse::notFound(QStringLiteral("报价不存在。"));

    Database::Transaction transaction(context.db);
    QSqlQuery known =
        context.db.run(QStringLiteral("SELECT quote_id, order_id FROM order_idempotency_keys"
                                      " WHERE user_id = ? AND idempotency_key = ?"),
                       {caller.userId, key});
    // Must come before the check for an existing order. After a successful placement the quote has
    // its order_id set, so a retry whose first answer was lost would otherwise get a conflict
    // instead of its order.
    if (known.next()) {
        if (known.value(0).toLongLong() != quoteId)
            refuse::conflict(QStringLiteral("该下单请求编号已用于其他报价，请重新下单。"));
        // A repeat of a placement that succeeded: the same order again.
        return Reply(orderRecord(context, known.value(1).toLongLong()));
    }
    if (!quote.value(5).isNull())
        refuse::conflict(QStringLiteral("该报价已生成订单，请在订单中查看。"));
    // The expiry second itself counts as expired: with expires_at equal to now the quote is
    // refused.
    if (!quote.value(3).isNull() || quote.value(4).toLongLong() <= context.now())
        refuse::conflict(QStringLiteral("报价已撤回或已过有效期，不能下单。"));
    const QJsonValue revision = body.value(QStringLiteral("quote_revision"));
    // A missing or malformed revision yields an empty optional, which differs from every number,
    // so it is refused like an outdated one.
    if (jsonWholeNumber(revision) != quote.value(2).toLongLong())
        refuse::conflict(QStringLiteral("报价已修改为新版本，请双方重新确认后再下单。"));
    // One confirmation from each side makes two; with fewer, someone has not agreed to this
    // revision.
    if (quote.value(11).toLongLong() < 2)
        refuse::conflict(QStringLiteral("双方都确认报价后才能下单。"));

    const qint64 now = context.now();
    // The title, price, content and scope are copied into the order, so it keeps the agreed terms
    // independently of later changes to the quote or service. The staff member is taken from the
    // conversation the quote belongs to. The insert comes before the quote's update because that
    // update needs the new order id.
    const qint64 orderId = context.db.insert(
        QStringLiteral("INSERT INTO orders(order_no, quote_id, customer_id, provider_id,"
                       " service_id, service_title, price_cents, agreed_content, agreed_scope,"
                       " amount_confirmed, status, assigned_staff_id, created_at, updated_at)"
                       " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 'pending',"
                       " (SELECT assigned_staff_id FROM conversations c JOIN quotes q"
                       "  ON q.conversation_id = c.id WHERE q.id = ?), ?, ?)"),
        {newOrderNumber(context), quoteId, caller.userId, quote.value(1), quote.value(6),
         quote.value(7), quote.value(8), quote.value(9), quote.value(10), quoteId, now, now});
    // The revision both sides confirmed, checked where the quote is taken.
    const bool taken =
        context.db
            .run(QStringLiteral("UPDATE quotes SET order_id = ?, updated_at = ? WHERE id = ?"
                                " AND revision = ? AND order_id IS NULL AND withdrawn_at IS NULL"),
                 {orderId, now, quoteId, quote.value(2)})
            .numRowsAffected() > 0;
    // No row matched, so the quote changed after it was read above. Leaving here skips the commit,
    // and the order just inserted must not survive without its quote.
    if (!taken)
        refuse::conflict(QStringLiteral("报价已修改为新版本，请双方重新确认后再下单。"));
    context.db.run(QStringLiteral("INSERT INTO quote_events(quote_id, actor_id, action, revision,"
                                  " created_at) VALUES(?, ?, 'order_created', ?, ?)"),
                   {quoteId, caller.userId, quote.value(2), now});
    // The first entry of the order's history; moveOrder appends the later ones to the same table.
    context.db.run(QStringLiteral("INSERT INTO order_events(order_id, to_status, actor_id,"
                                  " changed_at) VALUES(?, 'pending', ?, ?)"),
                   {orderId, caller.userId, now});
    // Stored in the same transaction as the order, so a key on record has an order to return. A
    // refused attempt stores none, and the client may retry with the same key.
    context.db.run(QStringLiteral("INSERT INTO order_idempotency_keys(user_id, idempotency_key,"
                                  " quote_id, order_id, created_at) VALUES(?, ?, ?, ?, ?)"),
                   {caller.userId, key, quoteId, orderId, now});
    transaction.commit();
    return Reply(orderRecord(context, orderId), 201);
}

// Builds one WHERE text and one list of binds step by step and uses them for the counts, the total
// and the page. The placeholders are positional, so each added condition must append its values in
// the same order.
Reply listOrders(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const qint64 pageSize =
        request.queryCount(QStringLiteral("page_size"), kDefaultOrderPage, kMaxOrderPage);
    // Page numbers start at 1. Raising 0 to 1 keeps the offset below from turning negative.
    const qint64 page = qMax<qint64>(1, request.queryCount(QStringLiteral("page"), 1, 100000));
    const auto scope =
        callerScope(caller, QStringLiteral("o."), QStringLiteral("o.assigned_staff_id"));
    if (!scope) {
        // Administrators have no orders of their own; an empty list, not a refusal.
        return Reply(QJsonObject{{QStringLiteral("items"), QJsonArray()},
                                 {QStringLiteral("total"), 0},
                                 {QStringLiteral("stats"), QJsonObject()}});
    }
    QString where = scope->where;
    QVariantList binds = scope->binds;
    // Cut before likePattern escapes it, so the cut cannot separate a backslash from the character
    // it protects. A search for 50% becomes the pattern %50\%%.
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().left(kMaxSearchLength);
    if (!search.isEmpty()) {
        where += QStringLiteral(" AND (o.order_no LIKE ? ESCAPE '\\' OR o.service_title LIKE ?"
                                " ESCAPE '\\' OR cu.display_name LIKE ? ESCAPE '\\'"
                                " OR cu.username LIKE ? ESCAPE '\\' OR pname LIKE ? ESCAPE '\\')");
        const QString pattern = likePattern(search);
        // One copy for each of the five placeholders above.
        binds << pattern << pattern << pattern << pattern << pattern;
    }
    const QString startText = request.queryValue(QStringLiteral("start_date")).trimmed();
    if (!startText.isEmpty()) {
        const QDate start = QDate::fromString(startText, Qt::ISODate);
        if (!start.isValid())
            refuse::badRequest(QStringLiteral("开始日期格式无效。"));
        where += QStringLiteral(" AND o.created_at >= ?");
        // Midnight at UTC+8, the same day boundary as in the order number, and inclusive: the
        // filter for a day starts at 16:00 UTC of the day before.
        binds << QDateTime(start, QTime(0, 0), QTimeZone(8 * 3600)).toSecsSinceEpoch();
    }
    // The inner select adds pname, the provider's name or else the display name of the account;
    // the LEFT JOIN keeps orders whose provider has no providers row. The result is again called
    // o, so the conditions from callerScope and the filters fit unchanged.
    const QString from = QStringLiteral(
        " FROM (SELECT o.*, COALESCE(p.name, pu.display_name) AS pname FROM orders o"
        " JOIN users pu ON pu.id = o.provider_id LEFT JOIN providers p ON p.user_id = pu.id) o"
        " JOIN users cu ON cu.id = o.customer_id WHERE ");
    // The counts per status follow every filter but the status choice itself.
    QJsonObject stats;
    // Has to run before the status condition is appended, or the other statuses would lose their
    // counts. A status without matching orders is absent from stats, not zero.
    QSqlQuery counts = context.db.run(QStringLiteral("SELECT o.status, COUNT(*)") + from + where +
                                          QStringLiteral(" GROUP BY o.status"),
                                      binds);
    while (counts.next())
        stats.insert(counts.value(0).toString(), counts.value(1).toLongLong());

    // history=1 takes precedence: a status sent with it is neither applied nor checked.
    if (request.queryValue(QStringLiteral("history")) == QLatin1String("1")) {
        where += QStringLiteral(" AND o.status IN ('completed', 'cancelled')");
    } else if (request.hasQuery(QStringLiteral("status"))) {
        const QString status = request.queryValue(QStringLiteral("status"));
        if (!kStatuses.contains(status))
            refuse::badRequest(QStringLiteral("订单状态无效。"));
        where += QStringLiteral(" AND o.status = ?");
        binds << status;
    }
    // Counts all matches regardless of the page: with 45 orders and a page size of 20 it is 45 on
    // each page.
    const qint64 total =
        context.db.scalar(QStringLiteral("SELECT COUNT(*)") + from + where, binds).toLongLong();
    QVariantList pageBinds = binds;
    // Page 3 with a size of 20 skips 40 rows. The two values go into a copy because they belong to
    // LIMIT and OFFSET of the page query alone.
    pageBinds << pageSize << (page - 1) * pageSize;
    // Creation times are whole seconds and can be equal. The id breaks the tie, so that rows do
    // not change places between pages.
    QSqlQuery query = context.db.run(QStringLiteral("SELECT o.id") + from + where +
                                         QStringLiteral(" ORDER BY o.created_at DESC, o.id DESC"
                                                        " LIMIT ? OFFSET ?"),
                                     pageBinds);
    QJsonArray items;
    // Only ids are selected; orderRecord builds each item, giving the list the same record as the
    // single-order answers.
    while (query.next())
        items.append(orderRecord(context, query.value(0).toLongLong()));
    return Reply(QJsonObject{{QStringLiteral("items"), items},
                             {QStringLiteral("total"), total},
                             {QStringLiteral("stats"), stats}});
}

} // namespace

void registerOrderRoutes(Router& router, ServerContext&) {
    router.post(QStringLiteral("/orders"), RouteOptions::loggedIn(), placeOrder);
    router.get(QStringLiteral("/orders"), RouteOptions::loggedIn(), listOrders);
    // The handlers of these three routes are in order_actions. They read the {id} segment through
    // idParam("id"), so the name in the path must stay the same.
    router.post(QStringLiteral("/orders/{id}/transition"), RouteOptions::loggedIn(),
                transitionOrder);
    router.post(QStringLiteral("/orders/{id}/request"), RouteOptions::loggedIn(), requestOnOrder);
    router.post(QStringLiteral("/orders/{id}/decision"), RouteOptions::loggedIn(), decideOnOrder);
}

} // namespace yvn::dev
