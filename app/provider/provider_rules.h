#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace yvn {

// The typed service regions: split at every "、", ",", "，" and line break, each piece
// trimmed, empty pieces dropped, the typed order kept.
YVN_APP_EXPORT QStringList splitServiceRegions(const QString& text);
// The regions of a profile for the form: an array of names, or a text holding one as JSON,
// joined with "、"; anything else is empty.
YVN_APP_EXPORT QString serviceRegionsText(const QJsonValue& regions);

// A service is listed only when `active` is the JSON value true.
YVN_APP_EXPORT bool serviceListed(const QJsonObject& service);
// A staff member is enabled only when `active` is the number 1.
YVN_APP_EXPORT bool staffEnabled(const QJsonObject& staff);

// The failure text a dialog shows in its own line: the message without its first
// "Exception: ".
YVN_APP_EXPORT QString dialogErrorText(const QString& message);

} // namespace yvn
