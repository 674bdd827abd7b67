/*
 * Reads policy and service records and relates them to each other. recordText turns a JSON field
 * into text, and the matching and grouping functions build on it. A policy finds its services
 * through shared keyword groups, and services can be grouped by provider or reduced to their
 * categories. A separate check tells whether a source address lies under a given domain suffix.
 * The only lasting data is the constant keyword table.
 */
#include "hall/policy_services.h"

#include "ui/people_time.h"

#include <QHash>
#include <QUrl>

namespace yvn {

const QList<PolicyKeywordGroup>& policyKeywordGroups() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<PolicyKeywordGroup> groups{
        {QStringLiteral("知识产权"),
         {QStringLiteral("知识产权"), QStringLiteral("商标"), QStringLiteral("专利"),
          QStringLiteral("著作权")}},
        {QStringLiteral("财税服务"),
         {QStringLiteral("税收"), QStringLiteral("税务"), QStringLiteral("减税"),
          QStringLiteral("退税"), QStringLiteral("财税"), QStringLiteral("记账"),
          QStringLiteral("审计")}},
        {QStringLiteral("项目申报"),
         {QStringLiteral("项目申报"), QStringLiteral("申报服务"), QStringLiteral("高新技术"),
          QStringLiteral("专精特新"), QStringLiteral("资质认定")}},
        {QStringLiteral("工商服务"),
         {QStringLiteral("工商"), QStringLiteral("企业注册"), QStringLiteral("公司注册"),
          QStringLiteral("工商代办")}},
        {QStringLiteral("法律服务"),
         {QStringLiteral("法律"), QStringLiteral("法律服务"), QStringLiteral("法律咨询")}},
    };
    return groups;
}

// Whole numbers lose their decimals, so 3.0 gives "3" and 3.5 gives "3.5". A missing key, null, an
// array or an object gives an empty string.
QString recordText(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

namespace {

bool containsAny(const QString& text, const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        if (text.contains(keyword))
            return true;
    }
    return false;
}

QString matchText(const QJsonObject& record) {
    // The space stops a keyword from matching across the joint between the title's end and the
    // category's start.
    return recordText(record, QStringLiteral("title")) + QLatin1Char(' ') +
           recordText(record, QStringLiteral("category"));
}

// The raw authority of an address, so that even an empty user-info ("@host") counts.
QString authorityOf(const QString& url) {
    const qsizetype start = url.indexOf(QLatin1String("://"));
    if (start < 0)
        return {};
    QString rest = url.mid(start + 3);
    // Cutting at each mark in turn leaves the part before the earliest one, so an "@" in a path or
    // query is not taken for user-info.
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            rest.truncate(at);
    }
    return rest;
}

} // namespace

// One hit switches on the whole group: a policy that mentions only 商标 also brings up services for
// 专利. Services keep their given order and appear once each; a policy that hits no group gets none.
QList<QJsonObject> relatedPolicyServices(const QJsonObject& policy,
                                         const QList<QJsonObject>& services) {
    const QString policyText = matchText(policy);
    QStringList active;
    for (const PolicyKeywordGroup& group : policyKeywordGroups()) {
        if (containsAny(policyText, group.keywords))
            active += group.keywords;
    }
    QList<QJsonObject> related;
    if (active.isEmpty())
        return related;
    for (const QJsonObject& service : services) {
        if (containsAny(matchText(service), active))
            related.append(service);
    }
    return related;
}

// Groups appear in the order in which their provider is first seen: services of a, b, a give a
// with two and b with one. Unless skipped, all services without a username share one group.
QList<InstitutionGroup> groupByInstitution(const QList<QJsonObject>& services, bool skipUnnamed) {
    QList<InstitutionGroup> groups;
    // Holds indexes rather than pointers, because appending to groups may move its elements.
    QHash<QString, qsizetype> positions;
    for (const QJsonObject& service : services) {
        const QString username = recordText(service, QStringLiteral("provider_username"));
        if (skipUnnamed && username.isEmpty())
            continue;
        const auto found = positions.constFind(username);
        if (found != positions.cend()) {
            groups[*found].services.append(service);
            continue;
        }
        positions.insert(username, groups.size());
        groups.append(InstitutionGroup{username, {service}});
    }
    return groups;
}

// Keeps the order of first appearance. Services without a category add one empty entry.
QStringList distinctCategories(const QList<QJsonObject>& services) {
    QStringList categories;
    for (const QJsonObject& service : services) {
        const QString category = recordText(service, QStringLiteral("category"));
        if (!categories.contains(category))
            categories.append(category);
    }
    return categories;
}

bool isOfficialSourceUrl(const QString& url, const QString& domainSuffix) {
    // The leading dot makes the suffix match whole labels only: ".example" accepts the host
    // "a.example" but neither "badexample" nor plain "example".
    if (url.isEmpty() || !domainSuffix.startsWith(QLatin1Char('.')))
        return false;
    // Strict mode rejects a malformed address, where the default mode would try to repair it.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (!parsed.userInfo().isEmpty() || authorityOf(url).contains(QLatin1Char('@')))
        return false;
    const QString host = parsed.host().toLower();
    return host.endsWith(domainSuffix.toLower());
}

QString governmentDomainSuffix() {
    // The macro has to be a string literal, and it must start with a dot for isOfficialSourceUrl
    // to accept any address with it.
    return QStringLiteral(YVN_GOV_DOMAIN_SUFFIX);
}

QString policyDate(const QJsonObject& item) {
    return peopleDate(item.value(QStringLiteral("published_at")));
}

} // namespace yvn
