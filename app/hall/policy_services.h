#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace yvn {

struct PolicyKeywordGroup {
    QString name;
    QStringList keywords;
};

// The topic table that relates policies to services; only the keywords take part.
YVN_APP_EXPORT const QList<PolicyKeywordGroup>& policyKeywordGroups();

// The services whose title or category shares a topic with the policy's title or
// category, in the order given.
YVN_APP_EXPORT QList<QJsonObject> relatedPolicyServices(const QJsonObject& policy,
                                                        const QList<QJsonObject>& services);

// Services of one institution, keyed by its login name.
struct InstitutionGroup {
    QString username;
    QList<QJsonObject> services;
};

// Groups services by "provider_username" in order of first appearance. With
// `skipUnnamed`, services without a username are left out.
YVN_APP_EXPORT QList<InstitutionGroup> groupByInstitution(const QList<QJsonObject>& services,
                                                          bool skipUnnamed = false);

// The distinct "category" texts of the services, in order of first appearance.
YVN_APP_EXPORT QStringList distinctCategories(const QList<QJsonObject>& services);

// Whether an official source address may be opened: http(s), no user-info, and a host
// under the government domain suffix (which begins with a dot).
YVN_APP_EXPORT bool isOfficialSourceUrl(const QString& url, const QString& domainSuffix);
YVN_APP_EXPORT QString governmentDomainSuffix();

// The day a policy was published, as people read it ("2024年5月1日").
YVN_APP_EXPORT QString policyDate(const QJsonObject& item);

// A record value as text: strings as they are, numbers without a trailing ".0",
// anything else empty.
YVN_APP_EXPORT QString recordText(const QJsonObject& record, const QString& key);

} // namespace yvn
