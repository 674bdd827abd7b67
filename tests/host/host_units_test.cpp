#include "command_line.h"
#include "dpi_scaling.h"
#include "engine_project.h"

#include <QtTest>

using namespace yvn::host;

Q_DECLARE_METATYPE(PhysicalRect)

class HostUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void scalesToPhysicalPixels_data();
    void scalesToPhysicalPixels();
    void keepsValidUtf8AndBlanksTheRest_data();
    void keepsValidUtf8AndBlanksTheRest();
    void skipsTheProgramPath();
    void projectPointsIntoData();
    void toolkitSeesNoUserArguments_data();
    void toolkitSeesNoUserArguments();
};

void HostUnitsTest::scalesToPhysicalPixels_data() {
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<PhysicalRect>("expected");
    QTest::newRow("100 %") << 96u << 10 << 10 << 1280 << 720 << PhysicalRect{10, 10, 1280, 720};
    QTest::newRow("150 %") << 144u << 10 << 10 << 1280 << 720 << PhysicalRect{15, 15, 1920, 1080};
    QTest::newRow("125 % truncates")
        << 120u << 10 << 10 << 1280 << 720 << PhysicalRect{12, 12, 1600, 900};
    QTest::newRow("175 % truncates")
        << 168u << 10 << 10 << 1281 << 721 << PhysicalRect{17, 17, 2241, 1261};
    QTest::newRow("negative origin toward zero")
        << 120u << -10 << -3 << 1280 << 720 << PhysicalRect{-12, -3, 1600, 900};
}

void HostUnitsTest::scalesToPhysicalPixels() {
    QFETCH(unsigned, dpi);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(PhysicalRect, expected);
    const PhysicalRect got = scaleToPhysical(x, y, width, height, dpi);
    QCOMPARE(got.x, expected.x);
    QCOMPARE(got.y, expected.y);
    QCOMPARE(got.width, expected.width);
    QCOMPARE(got.height, expected.height);
}

void HostUnitsTest::keepsValidUtf8AndBlanksTheRest_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("--flag") << QStringLiteral("--flag");
    QTest::newRow("chinese") << QByteArray("城市 杭州") << QStringLiteral("城市 杭州");
    QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << QString();
    QTest::newRow("truncated sequence") << QByteArray("\xE5\x9F") << QString();
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString();
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString();
}

void HostUnitsTest::keepsValidUtf8AndBlanksTheRest() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    const auto utf8 = strictUtf8Arguments({"before", raw.toStdString(), "after"});
    QCOMPARE(toStringList(utf8),
             (QStringList{QStringLiteral("before"), expected, QStringLiteral("after")}));
}

void HostUnitsTest::skipsTheProgramPath() {
    char program[] = "/opt/yorvane/yorvane_client";
    char first[] = "甲";
    char second[] = "b";
    char* argv[] = {program, first, second, nullptr};
    QCOMPARE(toStringList(posixArguments(3, argv)),
             (QStringList{QStringLiteral("甲"), QStringLiteral("b")}));
    QVERIFY(posixArguments(1, argv).empty());
}

void HostUnitsTest::projectPointsIntoData() {
    const EngineProject project = engineProjectFor(QStringLiteral("data"), {QStringLiteral("x")});
    QCOMPARE(QDir::fromNativeSeparators(project.libraryPath),
             QStringLiteral("data/") + applicationLibraryName());
    QVERIFY(project.entryPoint.isEmpty());
    QCOMPARE(project.arguments, QStringList{QStringLiteral("x")});
}

void HostUnitsTest::toolkitSeesNoUserArguments_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("platformVariable");
    QTest::addColumn<QStringList>("expected");
    const QString program = QStringLiteral("C:/Yorvane/yorvane_client.exe");
    QTest::newRow("windows") << true << QString()
                             << QStringList{program, QStringLiteral("-platform"),
                                            QStringLiteral("windows:darkmode=0")};
    QTest::newRow("windows, blank platform variable")
        << true << QStringLiteral("  ")
        << QStringList{program, QStringLiteral("-platform"), QStringLiteral("windows:darkmode=0")};
    // A platform chosen by whoever started the program wins; the host adds nothing to it.
    QTest::newRow("windows, platform chosen")
        << true << QStringLiteral("offscreen") << QStringList{program};
    QTest::newRow("elsewhere") << false << QString() << QStringList{program};
}

void HostUnitsTest::toolkitSeesNoUserArguments() {
    QFETCH(bool, windows);
    QFETCH(QString, platformVariable);
    QFETCH(QStringList, expected);
    const auto arguments =
        toolkitArguments(expected.first().toStdString(), windows, platformVariable);
    QCOMPARE(toStringList(arguments), expected);
}

QTEST_GUILESS_MAIN(HostUnitsTest)
#include "host_units_test.moc"
