// Policy reminders and the reminder subscription. Reminders are collected on
// request: items published since the subscription was switched on that match a title keyword
// and the subscribed region.

#include "endpoints.h"

#include "city_table.h"
#include "listing_filters.h"
#include "policy_records.h"
#include "router.h"
#include "server_context.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <climits>

namespace yvn::dev {

namespace {

// Used both as the default number of reminders in one answer and as the limit passed with it, so a
// client can ask for fewer but not for a larger page.
constexpr qint64 kPageSize = 50;
constexpr int kMaxKeywordsLength = 1500;
constexpr int kMaxRegionLength = 80;
constexpr int kMaxKeywords = 20;

// The defaults stand for a user who has never saved a subscription: no keywords, the whole
// country, switched off. enabledSince is held apart from enabled because the stored time can be
// null, and listReminders needs both before it collects anything.
struct Subscription {
    QString keywords;
    QString region = kWholeCountry;
    bool enabled = false;
    std::optional<qint64> enabledSince;
};

// Returns the defaults when the user has no row, so callers need no separate case for a first
// visit or a first save.
Subscription loadSubscription(const ServerContext& context, qint64 userId) {
    Subscription subscription;
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT keywords, region, enabled, enabled_since FROM policy_subscriptions"
                       " WHERE user_id = ?"),
        {userId});
    if (query.next()) {
        subscription.keywords = query.value(0).toString();
        subscription.region = query.value(1).toString();
        subscription.enabled = query.value(2).toInt() != 0;
        // A null column must stay an empty optional. Converting it directly would give 0, and a
        // start time of 0 would let through every item published since the epoch.
        if (!query.value(3).isNull())
            subscription.enabledSince = query.value(3).toLongLong();
    }
    return subscription;
}

// Reading and saving both answer through this method, so the client gets one shape from either. A
// missing start time is sent as JSON null.
QJsonObject subscriptionJson(const Subscription& subscription) {
    return QJsonObject{{QStringLiteral("keywords"), subscription.keywords},
                       {QStringLiteral("region"), subscription.region},
                       {QStringLiteral("enabled"), subscription.enabled},
                       {QStringLiteral("enabled_since"),
                        subscription.enabledSince ? QJsonValue(isoTime(*subscription.enabledSince))
                                                  : QJsonValue()}};
}

// Turns the free text into search terms: pieces are trimmed, and empty ones and exact repeats are
// dropped. For example "a, b;;a" splits into four pieces and gives the two keywords a and b. Order
// of first appearance is kept, which decides what survives the limit.
QStringList keywordList(const QString& keywords) {
    // Commas and semicolons are accepted in ASCII and full-width form, along with the enumeration
    // comma and a line break. A space is no separator, so a keyword may contain spaces.
    static const QRegularExpression separators(QStringLiteral("[,，、;；\\n]"));
    QStringList list;
    for (const QString& piece : keywords.split(separators)) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty() && !list.contains(keyword))
            list.append(keyword);
    }
    // Cutting after the loop means blanks and repeats do not use up places. A shorter list comes
    // back whole, and surplus keywords are ignored without an error.
    return list.mid(0, kMaxKeywords);
}

Reply listReminders(const ServerContext& context, const ApiRequest& request) {
    const qint64 limit = request.queryCount(QStringLiteral("limit"), kPageSize, kPageSize);
    const qint64 offset = request.queryCount(QStringLiteral("offset"), 0, INT_MAX);
    const Subscription subscription = loadSubscription(context, request.user().userId);
    // A subscription that is off gives an empty list, not an error. The check also guards the
    // dereference of enabledSince below.
    if (!subscription.enabled || !subscription.enabledSince)
        return Reply(QJsonArray());

    QString sql = QStringLiteral("SELECT %1 FROM policy_items WHERE published_at >= ?"
                                 " AND published_at <= ?")
                      .arg(QLatin1String(kPolicyColumns));
    // Values are bound in the order their question marks appear in the text, so each condition
    // added below must append its binds at the same moment. The upper bound holds back items whose
    // publication time is still ahead.
    QVariantList binds{*subscription.enabledSince, context.now()};
    const QStringList keywords = keywordList(subscription.keywords);
    // Without keywords no title condition is added, so items match on time and region alone.
    if (!keywords.isEmpty()) {
        QStringList conditions;
        for (const QString& keyword : keywords) {
            conditions << QStringLiteral("title LIKE ? ESCAPE '\\'");
            binds << likePattern(keyword);
        }
        // The parentheses are needed because AND binds tighter than OR. Without them the time
        // limits would apply only to the first keyword, and the region condition only to the last.
        sql += QStringLiteral(" AND (%1)").arg(conditions.join(QStringLiteral(" OR ")));
    }
    if (regionKey(subscription.region) != kWholeCountry && !subscription.region.isEmpty()) {
        const QStringList keys = regionMatchKeys(subscription.region);
        sql += QStringLiteral(" AND region_key IN (%1)").arg(placeholders(keys.size()));
        for (const QString& key : keys)
            binds << key;
    }
    // The id breaks ties between items published at the same time, so that consecutive offsets
    // neither repeat nor skip a row.
    sql += QStringLiteral(" ORDER BY published_at DESC, id DESC LIMIT ? OFFSET ?");
    binds << limit << offset;

    QJsonArray reminders;
    QSqlQuery query = context.db.run(sql, binds);
    while (query.next())
        reminders.append(policyRecord(query, true));
    return Reply(reminders);
}

// Checks the whole body before touching the database, then writes one row per user. Code after a
// refuse call relies on that call not returning.
Reply saveSubscription(const ServerContext& context, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString keywords =
        textField(body, QStringLiteral("keywords"), QStringLiteral("标题关键词"));
    // The length is measured on the text as sent, and that untrimmed text is what gets stored;
    // splitting and trimming happen only when reminders are listed.
    if (keywords.size() > kMaxKeywordsLength)
        refuse::badRequest(QStringLiteral("标题关键词不能超过1500个字符。"));
    QString region = textField(body, QStringLiteral("region"), QStringLiteral("地区")).trimmed();
    if (region.size() > kMaxRegionLength)
        refuse::badRequest(QStringLiteral("地区不能超过80个字符。"));
    if (region.isEmpty())
        region = kWholeCountry;
    const QJsonValue enabledValue = body.value(QStringLiteral("enabled"));
    bool enabled = false;
    // The switch may arrive as true or false, or as the number 1 or 0. A missing field, a string
    // or another number is refused instead of being read as off.
    if (enabledValue.isBool())
        enabled = enabledValue.toBool();
    else if (enabledValue.isDouble() &&
             (enabledValue.toDouble() == 0 || enabledValue.toDouble() == 1))
        enabled = enabledValue.toDouble() == 1;
    else
        refuse::badRequest(QStringLiteral("请设置是否启用提醒。"));

    const qint64 userId = request.user().userId;
    const Subscription previous = loadSubscription(context, userId);
    // Only items published after switching on are reminded; a later edit keeps that start.
    std::optional<qint64> since;
    // Switched on at 1000 and edited at 2000, the start stays 1000. Switching off stores null, so
    // switching on again at 3000 starts from 3000 and the gap is not made up.
    if (enabled)
        since = previous.enabled && previous.enabledSince ? *previous.enabledSince : context.now();
    // The upsert depends on user_id being unique in the table. region_key is derived from region,
    // so the two are always written together.
    context.db.run(
        QStringLiteral("INSERT INTO policy_subscriptions(user_id, keywords, region, region_key,"
                       " enabled, enabled_since, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT(user_id) DO UPDATE SET keywords = excluded.keywords,"
                       " region = excluded.region, region_key = excluded.region_key,"
                       " enabled = excluded.enabled, enabled_since = excluded.enabled_since,"
                       " updated_at = excluded.updated_at"),
        {userId, keywords, region, regionKey(region), int(enabled), Database::nullable(since),
         context.now()});
    // Reads the row back so that the answer shows what was stored, including the filled-in region
    // and start time.
    return Reply(subscriptionJson(loadSubscription(context, userId)));
}

} // namespace

void registerReminderRoutes(Router& router, ServerContext& context) {
    router.get(QStringLiteral("/me/policy-reminders"), RouteOptions::loggedIn(), listReminders);
    // This handler keeps a reference to the context, which must therefore outlive the registered
    // routes.
    router.get(QStringLiteral("/me/policy-subscriptions"), RouteOptions::loggedIn(),
               [&context](const ApiRequest& request) {
                   return Reply(subscriptionJson(loadSubscription(context, request.user().userId)));
               });
    router.post(QStringLiteral("/me/policy-subscriptions"), RouteOptions::loggedIn(),
                saveSubscription);
}

} // namespace yvn::dev
