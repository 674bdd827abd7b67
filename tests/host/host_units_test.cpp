/*
 * Checks the host's helper functions: bringing a remembered window back onto a monitor, scaling to
 * physical pixels, reading command-line arguments as UTF-8, locating the application library and
 * composing the toolkit's own arguments. In the table-driven checks a slot ending in _data adds
 * named rows, and Qt Test then runs the matching slot once per row, fetching the columns by name.
 * Monitors, dpi and platform are passed in as plain values, so the cases need no real screen.
 */
#include "command_line.h"
#include "dpi_scaling.h"
#include "engine_project.h"
#include "window_restore.h"

#include <QtTest>

using namespace yvn::host;

// Lets a PhysicalRect travel through a QVariant, which is how a test table stores its cells. The
// macro has to stand outside any namespace and before the first addColumn of this type.
Q_DECLARE_METATYPE(PhysicalRect)

class HostUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void restoresTheRememberedWindow_data();
    void restoresTheRememberedWindow();
    void scalesToPhysicalPixels_data();
    void scalesToPhysicalPixels();
    void keepsValidUtf8AndBlanksTheRest_data();
    void keepsValidUtf8AndBlanksTheRest();
    void skipsTheProgramPath();
    void projectPointsIntoData();
    void toolkitSeesNoUserArguments_data();
    void toolkitSeesNoUserArguments();
};

Q_DECLARE_METATYPE(yvn::host::WindowRect)

void HostUnitsTest::restoresTheRememberedWindow_data() {
    QTest::addColumn<WindowRect>("remembered");
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<WindowRect>("restored");
    // Index into the monitor list that the test slot builds: 0 is DISPLAY1, 1 is DISPLAY2.
    QTest::addColumn<int>("onMonitor");
    // Two monitors: the primary at the left with a task bar at its bottom, and a second one
    // to its right.
    QTest::newRow("same monitor, kept as it was") << WindowRect{2100, 150, 1000, 700} << "DISPLAY2"
                                                  << false << WindowRect{2100, 150, 1000, 700} << 1;
    // DISPLAY2 ends at 1920 + 2000 = 3920 and at 1200, so a 1000 x 700 window can start no further
    // out than x = 2920, y = 500. The size stays and only the origin moves.
    QTest::newRow("same monitor, partly off its edge")
        << WindowRect{3500, 900, 1000, 700} << "DISPLAY2" << false
        << WindowRect{2920, 500, 1000, 700} << 1;
    // The name matches no monitor and the rectangle touches neither area, so the window goes to
    // the first entry, pushed into its far corner: 1920 - 1000 = 920 and 1040 - 700 = 340.
    QTest::newRow("monitor gone, place on none") << WindowRect{5000, 3000, 1000, 700} << "DISPLAY3"
                                                 << false << WindowRect{920, 340, 1000, 700} << 0;
    // The name is unknown here too, but the rectangle lies inside the second area, so position
    // decides and nothing moves.
    QTest::newRow("monitor gone, place on the other one")
        << WindowRect{2100, 150, 1000, 700} << "DISPLAY3" << false
        << WindowRect{2100, 150, 1000, 700} << 1;
    // Moving alone cannot make 2600 x 1500 fit, so the size shrinks to the work area, which leaves
    // 0, 0 as the only possible origin.
    QTest::newRow("larger than the work area") << WindowRect{40, 30, 2600, 1500} << "DISPLAY1"
                                               << false << WindowRect{0, 0, 1920, 1040} << 0;
    QTest::newRow("maximised keeps its normal place")
        << WindowRect{300, 200, 1280, 720} << "DISPLAY1" << true << WindowRect{300, 200, 1280, 720}
        << 0;
    // Only x changes: -3000 goes to the left edge, while y = 200 already fits, as 200 + 720 = 920
    // is within 1040.
    QTest::newRow("maximised on a monitor now gone")
        << WindowRect{-3000, 200, 1280, 720} << "DISPLAY9" << true << WindowRect{0, 200, 1280, 720}
        << 0;
}

void HostUnitsTest::restoresTheRememberedWindow() {
    QFETCH(WindowRect, remembered);
    QFETCH(QString, monitor);
    QFETCH(bool, maximized);
    QFETCH(WindowRect, restored);
    QFETCH(int, onMonitor);
    // The expected rectangles and indices in the table are worked out from these two areas and
    // their order, so a change here means recomputing the rows.
    const std::vector<MonitorArea> monitors{{"DISPLAY1", WindowRect{0, 0, 1920, 1040}},
                                            {"DISPLAY2", WindowRect{1920, 0, 2000, 1200}}};
    const RestoredWindow result =
        restoreWindow(RememberedWindow{remembered, maximized, monitor.toStdString()}, monitors);
    QCOMPARE(result.normal, restored);
    QCOMPARE(result.maximized, maximized);
    QCOMPARE(result.monitor, onMonitor);
}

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
    // Odd sizes give fractions in all four fields: 1281 * 168 / 96 = 2241.75 and 721 * 168 / 96 =
    // 1261.75. Rounding to nearest would give 2242 and 1262.
    QTest::newRow("175 % truncates")
        << 168u << 10 << 10 << 1281 << 721 << PhysicalRect{17, 17, 2241, 1261};
    // -12.5 becomes -12 and -3.75 becomes -3; rounding down would give -13 and -4.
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
    // An empty argument is valid and stays empty, so the result alone does not tell it from a
    // rejected one.
    QTest::newRow("empty") << QByteArray() << QString();
    // 0xE9 opens a three-byte sequence in UTF-8 and nothing follows it. The whole argument is
    // blanked, the readable "caf" included.
    QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << QString();
    QTest::newRow("truncated sequence") << QByteArray("\xE5\x9F") << QString();
    // These two bytes would decode to '/', which UTF-8 allows only as the single byte 0x2F.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString();
    // Would decode to U+D800, half of a surrogate pair, which is no character of its own in UTF-8.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString();
}

void HostUnitsTest::keepsValidUtf8AndBlanksTheRest() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    // The neighbours prove that a bad argument is blanked in place and not dropped, so later
    // arguments keep their positions.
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
    // Separators are normalised first, so the comparison holds whether the path uses the
    // platform's own or forward slashes.
    QCOMPARE(QDir::fromNativeSeparators(project.libraryPath),
             QStringLiteral("data/") + applicationLibraryName());
    QVERIFY(project.entryPoint.isEmpty());
    QCOMPARE(project.arguments, QStringList{QStringLiteral("x")});
}

void HostUnitsTest::toolkitSeesNoUserArguments_data() {
    // The platform is a parameter and not a compile-time switch, so both branches are tested on
    // whichever system runs this.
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
    // The first expected entry doubles as the program path passed in, so each row states it once.
    const auto arguments =
        toolkitArguments(expected.first().toStdString(), windows, platformVariable);
    QCOMPARE(toStringList(arguments), expected);
}

QTEST_GUILESS_MAIN(HostUnitsTest)
#include "host_units_test.moc"
