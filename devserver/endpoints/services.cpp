// The public service catalogue, GET /services.

#include "endpoints.h"

#include "city_table.h"
#include "listing_filters.h"
#include "router.h"
#include "server_context.h"

#include <QHash>
#include <QSqlQuery>
#include <climits>

namespace yvn::dev {

namespace {

constexpr qint64 kDefaultPageSize = 100;
constexpr qint64 kMaxPageSize = 200;

// Fetches the served regions for a whole page of providers in one query instead of one query each.
// A provider without rows is simply absent from the result, and the caller has to supply the empty
// case.
QHash<qint64, QJsonArray> regionsOf(const ServerContext& context, const QList<qint64>& providers) {
    QHash<qint64, QJsonArray> regions;
    // With no providers there is nothing to look up, and no statement with an empty IN list is
    // built.
    if (providers.isEmpty())
        return regions;
    QVariantList binds;
    for (qint64 id : providers)
        binds.append(id);
    // The number of placeholders is taken from the bind list, so the two cannot differ. Sorting by
    // position sets the order of the cities in each array, since rows are appended as they arrive.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT provider_id, city FROM provider_regions WHERE provider_id IN (%1)"
                       " ORDER BY provider_id, position")
            .arg(placeholders(binds.size())),
        binds);
    while (query.next())
        regions[query.value(0).toLongLong()].append(query.value(1).toString());
    return regions;
}

// Works in two passes: the first query selects one page of services and notes their providers, the
// second adds the regions. Filters are optional, and each one extends the statement and the bind
// list together, since binds are matched to question marks by position.
Reply listServices(const ServerContext& context, const ApiRequest& request) {
    const qint64 limit =
        request.queryCount(QStringLiteral("limit"), kDefaultPageSize, kMaxPageSize);
    const qint64 offset = request.queryCount(QStringLiteral("offset"), 0, INT_MAX);
    // An overlong search is cut to the limit without an error, after trimming, so surrounding
    // blanks do not count towards it.
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().left(kMaxSearchLength);
    const QString category = request.queryValue(QStringLiteral("category")).trimmed();
    const QString region = request.queryValue(QStringLiteral("region")).trimmed();
    const QString provider = request.queryValue(QStringLiteral("provider")).trimmed();

    // Published: listed, approved by review, of an approved institution whose account is active.
    QString sql =
        QStringLiteral("SELECT s.id, s.title, s.category, s.description, s.is_demo, s.created_at,"
                       " u.username, p.name, p.city, p.summary, p.user_id, p.is_demo"
                       " FROM services s JOIN providers p ON p.user_id = s.provider_id"
                       " JOIN users u ON u.id = p.user_id"
                       " WHERE s.active = 1 AND s.review_status = 'approved'"
                       " AND p.qualification_status = 'approved' AND u.active = 1");
    QVariantList binds;
    // One pattern is bound four times, once for each column searched. The parentheses keep the OR
    // group from escaping the publication conditions before it; without them an unpublished
    // service could match by its description.
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND (s.title LIKE ? ESCAPE '\\' OR s.description LIKE ? ESCAPE '\\'"
                              " OR s.category LIKE ? ESCAPE '\\' OR p.name LIKE ? ESCAPE '\\')");
        const QString pattern = likePattern(search);
        binds << pattern << pattern << pattern << pattern;
    }
    if (!category.isEmpty()) {
        sql += QStringLiteral(" AND s.category = ?");
        binds << category;
    }
    if (!provider.isEmpty()) {
        sql += QStringLiteral(" AND u.username = ?");
        binds << provider;
    }
    // Asking for the whole country adds no condition, the same as leaving the region out.
    if (!region.isEmpty() && regionKey(region) != kWholeCountry) {
        // Found in a city: based there, or serving it, its province or the whole country.
        const QStringList keys = regionMatchKeys(region);
        sql += QStringLiteral(" AND (p.city_key = ? OR EXISTS (SELECT 1 FROM provider_regions r"
                              " WHERE r.provider_id = p.user_id AND r.city_key IN (%1)))")
                   .arg(placeholders(keys.size()));
        // The provider's own city comes first because its question mark stands before the IN list.
        // With three match keys, four values are bound here.
        binds << regionKey(region);
        for (const QString& key : keys)
            binds << key;
    }
    // Services of one institution stay together, so paging keeps the grouping stable.
    sql += QStringLiteral(" ORDER BY p.sort_order, p.user_id, s.id LIMIT ? OFFSET ?");
    // Limit and offset belong to the last two question marks, so they are bound after every
    // filter. Sorting by user_id separates institutions with equal sort_order, and the service id
    // fixes the order within one.
    binds << limit << offset;

    QJsonArray services;
    QList<qint64> providerIds;
    {
        // The enclosing block ends this query before regionsOf runs its own on the same database
        // object.
        QSqlQuery query = context.db.run(sql, binds);
        while (query.next()) {
            const qint64 providerId = query.value(10).toLongLong();
            // Several services can share a provider, so each id is noted once to keep the IN list
            // free of repeats. The linear search stays short because the list cannot outgrow the
            // page.
            if (!providerIds.contains(providerId))
                providerIds.append(providerId);
            // Values are read by column number, so a change to the SELECT list must be carried
            // through here; 10 is the provider's user_id and 11 the provider's demo flag. A
            // service counts as a demo if either it or its provider is marked as one.
            services.append(QJsonObject{
                {QStringLiteral("id"), query.value(0).toLongLong()},
                {QStringLiteral("title"), query.value(1).toString()},
                {QStringLiteral("category"), query.value(2).toString()},
                {QStringLiteral("description"), query.value(3).toString()},
                {QStringLiteral("is_demo"),
                 query.value(4).toInt() != 0 || query.value(11).toInt() != 0},
                {QStringLiteral("created_at"), isoTime(query.value(5).toLongLong())},
                {QStringLiteral("provider_username"), query.value(6).toString()},
                {QStringLiteral("provider_name"), query.value(7).toString()},
                {QStringLiteral("provider_city"), query.value(8).toString()},
                {QStringLiteral("provider_summary"), query.value(9).toString()},
                {QStringLiteral("provider_id"), providerId},
            });
        }
    }
    const QHash<qint64, QJsonArray> regions = regionsOf(context, providerIds);
    // The array element is taken out as a copy, so the changed object has to be assigned back or
    // the regions would be lost. A provider with no stored regions gets an empty array, which
    // means the field is present on every service.
    for (qsizetype i = 0; i < services.size(); ++i) {
        QJsonObject service = services[i].toObject();
        service.insert(QStringLiteral("service_regions"),
                       regions.value(service.value(QStringLiteral("provider_id")).toInteger()));
        services[i] = service;
    }
    return Reply(services);
}

} // namespace

// The context is left unnamed because listServices is registered as a plain function that takes it
// as a parameter and captures nothing.
void registerServiceRoutes(Router& router, ServerContext&) {
    router.get(QStringLiteral("/services"), RouteOptions::guestOrUser(), listServices);
}

} // namespace yvn::dev
