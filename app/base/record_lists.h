#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

namespace yvn {

// Entries of a JSON array answer as fresh records; any other answer throws FormatError.
YVN_APP_EXPORT QList<QJsonObject> recordsOf(const QJsonValue& answer);

// Appends the entries of `page` whose "id" is not listed yet (first copy wins).
YVN_APP_EXPORT void appendNewById(QList<QJsonObject>& list, const QList<QJsonObject>& page);

} // namespace yvn

namespace yvn {

// Whether `list` begins with exactly the records of `prefix`: the rows listed for them can
// stay as they are and only the rest is new.
YVN_APP_EXPORT bool startsWithSameRecords(const QList<QJsonObject>& list,
                                          const QList<QJsonObject>& prefix);

} // namespace yvn
