// The workbench's pure rules: splitting the typed service regions, reading them back from a
// profile, and telling owners, staff, listed services and enabled staff apart.
#include "provider/provider_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace yvn;

class ProviderRulesTest : public QObject {
    Q_OBJECT
private slots:
    void splitsRegions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("regions");
        // Four separators are covered: the ideographic comma, the full-width comma, the ASCII
        // comma and the line break.
        QTest::newRow("every separator in turn")
            << QStringLiteral("成都、重庆，西安,兰州\n昆明")
            << QStringList{"成都", "重庆", "西安", "兰州", "昆明"};
        // Empty pieces are dropped wherever they occur, and a Windows line ending leaves no stray
        // carriage return, so three names remain.
        QTest::newRow("doubled and trailing separators")
            << QStringLiteral("、成都、、重庆,，\r\n\n西安、")
            << QStringList{"成都", "重庆", "西安"};
        QTest::newRow("pieces trimmed")
            << QStringLiteral("  成都 ,  全国  ") << QStringList{"成都", "全国"};
        QTest::newRow("order and repeats kept")
            << QStringLiteral("重庆、成都、重庆") << QStringList{"重庆", "成都", "重庆"};
        // Only outer spaces are trimmed; an inner one belongs to the name, so this stays a single
        // region.
        QTest::newRow("a space does not separate")
            << QStringLiteral("成都 高新区") << QStringList{"成都 高新区"};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("only separators") << QStringLiteral("、,，\n") << QStringList{};
    }

    void splitsRegions() {
        QFETCH(QString, typed);
        QFETCH(QStringList, regions);
        QCOMPARE(splitServiceRegions(typed), regions);
    }

    void readsRegionsBack_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown");
        // The joining mark is itself one of the accepted separators, so the shown text can be
        // split into the same regions again.
        QTest::newRow("array") << QJsonValue(QJsonArray{"成都", "重庆"})
                               << QStringLiteral("成都、重庆");
        // The list may also arrive as a string holding JSON, which is parsed before joining.
        QTest::newRow("text of an array")
            << QJsonValue(QStringLiteral("[\"成都\",\"全国\"]")) << QStringLiteral("成都、全国");
        // A string that does not parse as an array gives empty text; it is not shown as typed.
        QTest::newRow("plain text") << QJsonValue(QStringLiteral("成都")) << QString();
        QTest::newRow("text of an object") << QJsonValue(QStringLiteral("{\"a\":1}")) << QString();
        QTest::newRow("number") << QJsonValue(3) << QString();
        // Undefined is what QJsonObject returns for a missing key, so a profile without the field
        // reads as empty.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
    }

    void readsRegionsBack() {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        QCOMPARE(serviceRegionsText(stored), shown);
    }

    void readsActiveFlags() {
        // The two flags differ in JSON type: a listed service needs the boolean true, enabled
        // staff the number 1. Each check refuses the other's value, so they cannot be swapped.
        QVERIFY(serviceListed({{"active", true}}));
        for (const QJsonValue& other : {QJsonValue(false), QJsonValue(1), QJsonValue("true")})
            QVERIFY(!serviceListed({{"active", other}}));
        QVERIFY(staffEnabled({{"active", 1}}));
        // The 2 shows that not every nonzero number enables, and the default QJsonValue stands for
        // null.
        for (const QJsonValue& other :
             {QJsonValue(0), QJsonValue(2), QJsonValue(true), QJsonValue("1"), QJsonValue()})
            QVERIFY(!staffEnabled({{"active", other}}));
    }

    void dialogErrorDropsOnlyTheFirstPrefix() {
        // One prefix is removed and a second stays as part of the message; text without a prefix
        // passes unchanged.
        QCOMPARE(dialogErrorText(QStringLiteral("Exception: Exception: 失败")),
                 QStringLiteral("Exception: 失败"));
        QCOMPARE(dialogErrorText(QStringLiteral("单个文件不能超过8MB")),
                 QStringLiteral("单个文件不能超过8MB"));
    }
};

// Runs on a QCoreApplication without a display, which suffices as long as no test here creates a
// widget.
QTEST_GUILESS_MAIN(ProviderRulesTest)
#include "provider_rules_test.moc"
