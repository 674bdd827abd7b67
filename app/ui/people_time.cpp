#include "ui/people_time.h"

#include "platform/platform.h"

#include <QTimeZone>

namespace yvn {

namespace {

// "2026-12-18": a date without a time of day, as qualification and validity dates are kept.
std::optional<QDate> bareDate(const QString& text) {
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QDateTime inZoneOf(const QDateTime& time, const QDateTime& now) {
    return now.timeSpec() == Qt::LocalTime ? time.toLocalTime() : time.toTimeZone(now.timeZone());
}

} // namespace

std::optional<QDateTime> parseServerTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // A date alone is a day, not midnight of some zone; and only texts that start like an ISO
    // date are read, so Qt's lenient parser never turns a stray word into a time.
    if (trimmed.size() < 16 || trimmed.at(4) != QLatin1Char('-') || bareDate(trimmed))
        return std::nullopt;
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

QString peopleDay(const QDate& day, const QDate& today) {
    if (day == today)
        return QStringLiteral("今天");
    if (day == today.addDays(-1))
        return QStringLiteral("昨天");
    if (day.year() == today.year())
        return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

std::optional<QDate> dayOfServerTime(const QString& text, const QDateTime& now) {
    if (const std::optional<QDate> date = bareDate(text.trimmed()))
        return date;
    const std::optional<QDateTime> time = parseServerTime(text);
    if (!time)
        return std::nullopt;
    return inZoneOf(*time, now).date();
}

QString peopleTime(const QString& text, const QDateTime& now) {
    const QDate today = now.date();
    if (const std::optional<QDate> date = bareDate(text.trimmed()))
        return peopleDay(*date, today);
    const std::optional<QDateTime> parsed = parseServerTime(text);
    if (!parsed)
        return text;
    const QDateTime local = inZoneOf(*parsed, now);
    const QDate day = local.date();
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    if (day == today)
        return clock;
    // Yesterday keeps its hour even across New Year; older years only their day.
    if (day != today.addDays(-1) && day.year() != today.year())
        return peopleDay(day, today);
    return peopleDay(day, today) + QLatin1Char(' ') + clock;
}

QString peopleTime(const QJsonValue& value) {
    if (value.isString())
        return peopleTime(value.toString(), localNow());
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

QString peopleDate(const QJsonValue& value) {
    if (!value.isString())
        return peopleTime(value);
    const QDateTime now = localNow();
    const std::optional<QDate> day = dayOfServerTime(value.toString(), now);
    return day ? peopleDay(*day, now.date()) : value.toString();
}

QDateTime localNow() {
    return QDateTime::fromMSecsSinceEpoch(Platform::instance().time().nowMicros() / 1000);
}

} // namespace yvn
