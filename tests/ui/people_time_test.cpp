// Server time stamps as people read them: relative to now, in the reader's time zone.
#include "platform/platform.h"
#include "test_platform.h"
#include "ui/people_time.h"

#include <QJsonValue>
#include <QTest>
#include <QTimeZone>

using namespace yvn;
using yvn::test::TestPlatform;

namespace {

// 2026-12-18 21:40 in Beijing, a Friday evening; the stamps below are written from elsewhere.
const QTimeZone kBeijing(8 * 3600);
// Every table row below is judged against this one moment, 13:40 UTC on the 18th. It is passed
// into the functions under test, so the expected texts depend neither on the machine's clock nor
// on its time zone. Moving it changes which rows count as today, yesterday or this year.
const QDateTime kNow(QDate(2026, 12, 18), QTime(21, 40), kBeijing);

} // namespace

// The cases with a fixed "now" pass it in as an argument; the last one goes through the platform
// clock instead, using the overload that takes a JSON value and no "now".
class PeopleTimeTest : public QObject {
    Q_OBJECT
private slots:
    // Expected texts come in four forms: time alone for today, 昨天 plus time for yesterday, month
    // and day plus time for the rest of the year, and the full date without a time for other
    // years.
    void stampsReadRelativeToNow_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("today") << "2026-12-18T21:35:21+08:00"
                               << "21:35";
        // 13:35:21 UTC plus eight hours is 21:35:21 in Beijing; the seconds are dropped, not
        // rounded.
        QTest::newRow("today, written in UTC") << "2026-12-18T13:35:21Z"
                                               << "21:35";
        QTest::newRow("with milliseconds") << "2026-12-18T05:35:21.250+08:00"
                                           << "05:35";
        QTest::newRow("just after midnight") << "2026-12-18T00:00:00+08:00"
                                             << "00:00";
        // Still the 17th in UTC, already the 18th in Beijing.
        QTest::newRow("today here, yesterday in UTC") << "2026-12-17T16:30:00Z"
                                                      << "00:30";
        // Only 21 hours 41 minutes before now, yet yesterday: the calendar day decides, not
        // whether 24 hours have passed.
        QTest::newRow("yesterday") << "2026-12-17T23:59:00+08:00"
                                   << "昨天 23:59";
        // 09:05 at -05:00 is 14:05 UTC, so 22:05 in Beijing, still on the 17th.
        QTest::newRow("yesterday, other offset") << "2026-12-17T09:05:00-05:00"
                                                 << "昨天 22:05";
        QTest::newRow("this year") << "2026-12-14T21:35:00+08:00"
                                   << "12月14日 21:35";
        QTest::newRow("new year's day") << "2026-01-01T08:00:00+08:00"
                                        << "1月1日 08:00";
        // A coming day in the same year takes the same form as a past one.
        QTest::newRow("later this year") << "2026-12-25T10:00:00+08:00"
                                         << "12月25日 10:00";
        QTest::newRow("older") << "2025-12-14T21:35:00+08:00"
                               << "2025年12月14日";
        // 15:59 UTC is 23:59 in Beijing, the last minute of 2025 there; one minute later the stamp
        // would fall in 2026 and show a time.
        QTest::newRow("last year's eve here") << "2025-12-31T15:59:00Z"
                                              << "2025年12月31日";
        QTest::newRow("next year") << "2027-01-17T05:34:32+08:00"
                                   << "2027年1月17日";
        // A stamp without a time part gets the day's wording alone, with no made-up 00:00.
        QTest::newRow("a bare date today") << "2026-12-18"
                                           << "今天";
        QTest::newRow("a bare date this year") << "2026-03-04"
                                               << "3月4日";
        QTest::newRow("a bare date another year") << "2028-12-31"
                                                  << "2028年12月31日";
        // Text that cannot be read as a time comes back unchanged.
        QTest::newRow("not a time") << "明天下午"
                                    << "明天下午";
        // Well formed, but February has no 30th: it is shown as sent rather than rolled over into
        // March.
        QTest::newRow("an impossible day") << "2026-02-30T10:00:00+08:00"
                                           << "2026-02-30T10:00:00+08:00";
        // Bare digits are not taken as seconds since the epoch.
        QTest::newRow("a number") << "1766065521"
                                  << "1766065521";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stampsReadRelativeToNow() {
        QFETCH(QString, stamp);
        QFETCH(QString, shown);
        QCOMPARE(peopleTime(stamp, kNow), shown);
    }

    void theReadersZoneDecidesTheDay() {
        // The same moment is "today" in Beijing and "yesterday" evening in New York.
        const QString stamp = QStringLiteral("2026-12-18T09:30:00+08:00");
        // The same instant as kNow on another wall clock: 08:40 on the 18th. The stamp is 01:30
        // UTC, which is 20:30 on the 17th there.
        const QDateTime newYork = kNow.toTimeZone(QTimeZone(-5 * 3600));
        QCOMPARE(peopleTime(stamp, kNow), QStringLiteral("09:30"));
        QCOMPARE(peopleTime(stamp, newYork), QStringLiteral("昨天 20:30"));
        QCOMPARE(dayOfServerTime(stamp, kNow), QDate(2026, 12, 18));
        QCOMPARE(dayOfServerTime(stamp, newYork), QDate(2026, 12, 17));
        // A bare date names a day, not an instant, so it is not shifted between zones; read as
        // midnight in Beijing it would become March 3rd here.
        QCOMPARE(dayOfServerTime(QStringLiteral("2026-03-04"), newYork), QDate(2026, 3, 4));
        QCOMPARE(dayOfServerTime(QStringLiteral("晚些时候"), kNow), std::nullopt);
    }

    void dayLinesNameTheDay_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("line");
        QTest::newRow("today") << QDate(2026, 12, 18) << "今天";
        QTest::newRow("yesterday") << QDate(2026, 12, 17) << "昨天";
        QTest::newRow("this year") << QDate(2026, 12, 14) << "12月14日";
        QTest::newRow("another year") << QDate(2025, 12, 14) << "2025年12月14日";
        QTest::newRow("yesterday across the year")
            << QDate(2025, 12, 31) << "2025年12月31日"; // today is not Jan 1st here
    }
    void dayLinesNameTheDay() {
        QFETCH(QDate, day);
        QFETCH(QString, line);
        QCOMPARE(peopleDay(day, kNow.date()), line);
    }

    void yesterdayCrossesTheYear() {
        // Yesterday is tested before the year: a day from 2025 seen on January 1st 2026 is 昨天, not
        // a full date.
        QCOMPARE(peopleDay(QDate(2025, 12, 31), QDate(2026, 1, 1)), QStringLiteral("昨天"));
        const QDateTime newYear(QDate(2026, 1, 1), QTime(9, 0), kBeijing);
        QCOMPARE(peopleTime(QStringLiteral("2025-12-31T22:10:00+08:00"), newYear),
                 QStringLiteral("昨天 22:10"));
    }

    void recordValuesUseThePlatformClockInLocalTime() {
        TestPlatform platform;
        // Built without a zone, so it is noon wherever the test runs.
        const QDateTime localNoon(QDate(2026, 12, 18), QTime(12, 0));
        // The clock counts microseconds, hence the factor of 1000 on Qt's milliseconds.
        platform.clock->now = localNoon.toMSecsSinceEpoch() * 1000;
        QCOMPARE(localNow(), localNoon);
        const QDateTime earlier = localNoon.addSecs(-3 * 3600 - 25 * 60);
        // Noon less 3 hours 25 minutes is 08:35 local. The stamp is written at +08:00, so on a
        // machine in another zone its text shows a different hour and must be converted back.
        QCOMPARE(peopleTime(QJsonValue(earlier.toOffsetFromUtc(8 * 3600).toString(Qt::ISODate))),
                 QStringLiteral("08:35"));
        // A day later by the clock, the same stamp belongs to yesterday.
        platform.clock->advanceSeconds(24 * 3600);
        QCOMPARE(peopleTime(QJsonValue(earlier.toOffsetFromUtc(8 * 3600).toString(Qt::ISODate))),
                 QStringLiteral("昨天 08:35"));
        // A null or missing record value reads as empty text, while unreadable text still passes
        // through.
        QCOMPARE(peopleTime(QJsonValue()), QString());
        QCOMPARE(peopleTime(QJsonValue(QJsonValue::Undefined)), QString());
        QCOMPARE(peopleTime(QJsonValue(QStringLiteral("稍后"))), QStringLiteral("稍后"));
    }
};

QTEST_MAIN(PeopleTimeTest)
#include "people_time_test.moc"
