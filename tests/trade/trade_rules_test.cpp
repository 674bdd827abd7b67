// The vocabulary and pure rules of quotes and orders.
#include "trade/quote_panel.h"
#include "trade/trade_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace yvn;

// The date rules take today as an argument, fixed at 2026-12-17 in these slots, so the expected
// ranges hold on whatever day the tests run.
class TradeRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this first and then runs the slot of the same name once per row. The full row
    // pins the formatting: 123456 cents read as ¥1234.56, and the expiry keeps its date but drops
    // the time.
    void snapshotsReadOrSayTheyCannot_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full")
            << R"({"service_content":"做账","service_scope":"一年","amount_cents":123456,"expires_at":"2024-01-01T10:00:00+08:00"})"
            << QStringLiteral("内容：做账\n范围：一年\n金额：¥1234.56\n有效至：2024年1月1日");
        // Amounts under one yuan keep both decimals, so 5 cents read ¥0.05, and a null expiry gets
        // its own wording without spoiling the rest of the snapshot.
        QTest::newRow("no expiry")
            << R"({"service_content":"a","service_scope":"b","amount_cents":5,"expires_at":null})"
            << QStringLiteral("内容：a\n范围：b\n金额：¥0.05\n有效至：未记录");
        // Text that does not parse and valid JSON that is an array end in the same placeholder, so
        // a damaged record still gives the panel something to show.
        QTest::newRow("not json") << "{oops" << QStringLiteral("历史快照暂无法读取");
        QTest::newRow("not an object") << "[1,2]" << QStringLiteral("历史快照暂无法读取");
        QTest::newRow("amount missing")
            << R"({"service_content":"a"})" << QStringLiteral("历史快照暂无法读取");
        QTest::newRow("amount text")
            << R"({"amount_cents":"100"})" << QStringLiteral("历史快照暂无法读取");
    }
    void snapshotsReadOrSayTheyCannot() {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(QuotePanel::_snapshot(json), expected);
    }

    // Only choices that are set become filters, and the query is trimmed on the way. The expected
    // maps are compared whole, so an extra key fails as surely as a missing one.
    void filtersFollowThePanelChoices() {
        const QDate today(2026, 12, 17);
        OrderPanelChoice choice;
        choice.status = QStringLiteral("accepted");
        choice.query = QStringLiteral("  YV01 ");
        choice.range = QStringLiteral("month");
        OrderFilters filters = orderFilterMap(choice, today);
        QCOMPARE(
            filters,
            (OrderFilters{{"status", "accepted"}, {"q", "YV01"}, {"start_date", "2026-11-17"}}));
        // History replaces the status choice.
        choice.history = true;
        // A quarter is 90 days back, which gives 2026-09-18; three calendar months would give
        // 2026-09-17. The status is still "accepted" here, yet only the history key may appear,
        // and the cleared query must leave no empty q.
        choice.range = QStringLiteral("quarter");
        choice.query.clear();
        filters = orderFilterMap(choice, today);
        QCOMPARE(filters, (OrderFilters{{"history", "1"}, {"start_date", "2026-09-18"}}));
        QVERIFY(orderFilterMap(OrderPanelChoice(), today).isEmpty());
    }

    // The filters hold a start date and not the range's name, so the range is inferred from the
    // distance to today. The limit lies between 31 and 32 days: 2026-11-16 still reads as a month,
    // 2026-11-15 as a quarter.
    void choicesAreRestoredFromTheLastFilters_data() {
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QString>("range");
        QTest::newRow("40 days") << 40 << "quarter";
        QTest::newRow("31 days") << 31 << "month";
        QTest::newRow("32 days") << 32 << "quarter";
        QTest::newRow("20 days") << 20 << "month";
    }
    void choicesAreRestoredFromTheLastFilters() {
        QFETCH(int, daysBack);
        QFETCH(QString, range);
        const QDate today(2026, 12, 17);
        const OrderPanelChoice choice =
            orderChoiceFrom({{"history", "1"},
                             {"q", "abc"},
                             {"start_date", today.addDays(-daysBack).toString(Qt::ISODate)}},
                            today);
        QCOMPARE(choice.range, range);
        QVERIFY(choice.history);
        QCOMPARE(choice.query, QStringLiteral("abc"));
        // A date that cannot be parsed falls back to the unrestricted range.
        QCOMPARE(orderChoiceFrom({{"start_date", "not a date"}}, today).range,
                 QStringLiteral("all"));
    }

    void statusesRequestsAndDatesReadAsShown() {
        QCOMPARE(orderStatusStep("completed"), 4);
        QCOMPARE(orderStatusStep("cancelled"), 0);
        QCOMPARE(orderRequestKindLabel("delivery"), QStringLiteral("交付验收"));
        // A kind without a label of its own reads as a negotiated cancellation, so a new kind
        // would silently take that text until it is given one.
        QCOMPARE(orderRequestKindLabel("other"), QStringLiteral("协商取消"));
        const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
        // The expected text is converted to local time as well, so the check holds in whatever
        // time zone the machine uses.
        QCOMPARE(orderDate(utc.toString(Qt::ISODate)),
                 utc.toLocalTime().toString("yyyy-MM-dd HH:mm"));
        // Text that is no date is shown unchanged, while a null value gives an empty string.
        QCOMPARE(orderDate(QStringLiteral("昨天")), QStringLiteral("昨天"));
        QCOMPARE(orderDate(QJsonValue()), QString());
        QCOMPARE(quoteActionLabel("quote_revised"), QStringLiteral("修改报价，原确认失效"));
        // An action without a label comes back as its raw code.
        QCOMPARE(quoteActionLabel("quote_withdrawn"), QStringLiteral("quote_withdrawn"));
    }

    void sortingLeavesTheLoadedListAlone() {
        // The list starts out of order, and id 3 has no creation time: it must sort last, behind
        // both dated orders.
        const QList<QJsonObject> loaded{{{"id", 1}, {"created_at", "2026-01-01"}},
                                        {{"id", 2}, {"created_at", "2026-03-01"}},
                                        {{"id", 3}}};
        const QList<QJsonObject> copy = loaded;
        const QList<QJsonObject> sorted = ordersNewestFirst(loaded);
        QCOMPARE(sorted[0]["id"].toInt(), 2);
        QCOMPARE(sorted[2]["id"].toInt(), 3);
        QCOMPARE(loaded, copy);
    }

    void pendingKeysBelongToOneAccountOnOneServer() {
        // The server address, 7 and 42 all go into the key, so changing the address or the second
        // argument alone must give a different key.
        const QString a = pendingOrderPreferenceKey("http://a.example/api", 7, 42);
        QVERIFY(a.startsWith("yvn_pending_quote_"));
        QVERIFY(a.endsWith("_7_42"));
        QVERIFY(a != pendingOrderPreferenceKey("http://a.example/api", 8, 42));
        QVERIFY(a != pendingOrderPreferenceKey("http://b.example/api", 7, 42));
        // Base64url keeps its padding.
        QCOMPARE(pendingOrderPreferenceKey("ab", 1, 2),
                 QStringLiteral("yvn_pending_quote_YWI=_1_2"));
        // The second number is the largest 32-bit unsigned value; formatted as signed it would
        // read -1.
        QCOMPARE(newIdempotencyKey(1700000000000000, 4294967295u),
                 QStringLiteral("yvn-1700000000000000-4294967295"));
    }
};

QTEST_MAIN(TradeRulesTest)
#include "trade_rules_test.moc"
