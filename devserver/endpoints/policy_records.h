#pragma once

#include <QJsonObject>
#include <QSqlQuery>

namespace yvn::dev {

// Columns every policy query selects, in this order, for policyRecord().
inline const char kPolicyColumns[] =
    "id, title, category, region, source_name, document_number, summary, url, published_at,"
    " created_at";

// A policy item. `full` adds what only logged-in readers get; guests see titles.
QJsonObject policyRecord(const QSqlQuery& row, bool full);

} // namespace yvn::dev
