// Government-policy items, GET /content and GET /content/<id>.

#include "endpoints.h"

#include "city_table.h"
#include "listing_filters.h"
#include "policy_records.h"
#include "router.h"
#include "server_context.h"

#include <QSqlQuery>

#include <climits>

namespace yvn::dev {

// Serves policy items as a filtered, paged list and one by one. Both handlers select
// kPolicyColumns and pass each row to policyRecord, which reads by position, so the indexes here
// and that column list have to change together. The list gives guests the short record and
// signed-in callers the full one, while a single item is returned in full. Items whose
// published_at lies in the future are left out of both.
QJsonObject policyRecord(const QSqlQuery& row, bool full) {
    QJsonObject item{{QStringLiteral("id"), row.value(0).toLongLong()},
                     {QStringLiteral("title"), row.value(1).toString()},
                     {QStringLiteral("category"), row.value(2).toString()},
                     {QStringLiteral("region"), row.value(3).toString()},
                     {QStringLiteral("published_at"), isoTime(row.value(8).toLongLong())}};
    if (!full)
        return item;
    // The same column fills source_name and publisher, so the two keys carry equal values.
    item.insert(QStringLiteral("source_name"), row.value(4).toString());
    item.insert(QStringLiteral("publisher"), row.value(4).toString());
    item.insert(QStringLiteral("document_number"), row.value(5).toString());
    item.insert(QStringLiteral("summary"), row.value(6).toString());
    item.insert(QStringLiteral("url"), row.value(7).toString());
    item.insert(QStringLiteral("created_at"), isoTime(row.value(9).toLongLong()));
    return item;
}

namespace {

constexpr qint64 kPageSize = 50;

Reply listContent(const ServerContext& context, const ApiRequest& request) {
    const qint64 limit = request.queryCount(QStringLiteral("limit"), kPageSize, kPageSize);
    const qint64 offset = request.queryCount(QStringLiteral("offset"), 0, INT_MAX);
    // An overlong search text is cut, not refused.
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().left(kMaxSearchLength);
    const QString category = request.queryValue(QStringLiteral("category")).trimmed();
    const QString region = request.queryValue(QStringLiteral("region")).trimmed();

    QString sql = QStringLiteral("SELECT %1 FROM policy_items WHERE published_at <= ?")
                      .arg(QLatin1String(kPolicyColumns));
    // The first bind belongs to the published_at condition. Each filter below appends its values
    // in the order of its question marks, so moving a clause means moving its binds too.
    QVariantList binds{context.now()};
    if (!search.isEmpty()) {
        // The doubled backslash is a single one in the SQL, and likePattern has to escape with
        // that same character for a typed % or _ to match literally. The four columns need the
        // pattern bound four times.
        sql += QStringLiteral(
            " AND (title LIKE ? ESCAPE '\\' OR summary LIKE ? ESCAPE '\\'"
            " OR source_name LIKE ? ESCAPE '\\' OR document_number LIKE ? ESCAPE '\\')");
        const QString pattern = likePattern(search);
        binds << pattern << pattern << pattern << pattern;
    }
    if (!category.isEmpty()) {
        sql += QStringLiteral(" AND category = ?");
        binds << category;
    }
    // Choosing the whole country adds no condition, so the list then holds items of all regions
    // instead of only the national ones.
    if (!region.isEmpty() && regionKey(region) != kWholeCountry) {
        // A city sees its own items, its province's and the national ones.
        const QStringList keys = regionMatchKeys(region);
        // The number of question marks comes from the size of the key list, which the loop then
        // binds in full; a mismatch would make the query fail.
        sql += QStringLiteral(" AND region_key IN (%1)").arg(placeholders(keys.size()));
        for (const QString& key : keys)
            binds << key;
    }
    // The id settles the order of items published at the same moment. Without it they could change
    // places between two pages, and one might show up twice or not at all.
    sql += QStringLiteral(" ORDER BY published_at DESC, id DESC LIMIT ? OFFSET ?");
    binds << limit << offset;

    // A caller is set only for signed-in requests, so this picks the short record for guests.
    const bool full = request.caller.has_value();
    QJsonArray items;
    QSqlQuery query = context.db.run(sql, binds);
    while (query.next())
        items.append(policyRecord(query, full));
    return Reply(items);
}

Reply showContent(const ServerContext& context, const ApiRequest& request) {
    const QString missing = QStringLiteral("政策信息不存在或已下线。");
    const qint64 id = request.idParam(QStringLiteral("id"), missing);
    // The time condition is repeated here so that an item not yet published cannot be opened by
    // its id.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT %1 FROM policy_items WHERE id = ? AND published_at <= ?")
            .arg(QLatin1String(kPolicyColumns)),
        {id, context.now()});
    if (!query.next())
        refuse::notFound(missing);
    return Reply(policyRecord(query, true));
}

} // namespace

void registerContentRoutes(Router& router, ServerContext&) {
    // The list is open to guests (titles only); reading an item needs a login.
    router.get(QStringLiteral("/content"), RouteOptions::guestOrUser(), listContent);
    router.get(QStringLiteral("/content/{id}"), RouteOptions::loggedIn(), showContent);
}

} // namespace yvn::dev
