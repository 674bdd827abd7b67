#pragma once

#include "app_export.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace yvn {

// Server time stamps as people read them, in the user's local time. Every time shown on a
// page goes through here, so a bubble, a quote and an order say the same thing the same way.

// The moment an ISO 8601 text names ("2026-12-18T05:35:21+08:00", with or without
// milliseconds or offset), or nothing when the text is no date-time.
YVN_APP_EXPORT std::optional<QDateTime> parseServerTime(const QString& text);

// Relative to `now` and in its time zone: today "21:35", yesterday "昨天 21:35", another day of
// this year "12月14日 21:35", another year "2025年12月14日". A bare date ("2027-12-31") is shown
// as its day. Text that is no time stamp is shown as it came.
YVN_APP_EXPORT QString peopleTime(const QString& text, const QDateTime& now);
// The same for a record's value against the platform clock; absent or null is empty.
YVN_APP_EXPORT QString peopleTime(const QJsonValue& value);

// Only the day of a record's value ("今天", "12月14日", "2025年12月14日"), for dates where the
// hour says nothing (a policy's publication); text that is no time stamp is shown as it came.
YVN_APP_EXPORT QString peopleDate(const QJsonValue& value);

// The day line of the chat: "今天", "昨天", "12月14日", and "2025年12月14日" for another year.
YVN_APP_EXPORT QString peopleDay(const QDate& day, const QDate& today);
// The day a time stamp falls on in `now`'s time zone, or nothing when it is no time stamp.
YVN_APP_EXPORT std::optional<QDate> dayOfServerTime(const QString& text, const QDateTime& now);

// The platform clock's now in local time (tests set that clock).
YVN_APP_EXPORT QDateTime localNow();

} // namespace yvn
