/*
 * Checks the request for a picture of the window, from the argument list to the image file. A
 * table of argument lists goes through parseScreenshotRequest, which gives a request, nothing at
 * all, or nothing with an error. The second test hands such arguments to the root view, started
 * against a test backend, and reads the picture back.
 */
#include "shell/app_entry.h"
#include "shell/screenshot_option.h"
#include "shell/yorvane_app.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QImage>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

class ScreenshotOptionTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<int>("nav"); // -1: none
        QTest::newRow("no option")
            << QStringList{"--other"} << false << true << "" << QSize() << false << -1;
        // With only a file given, the size falls back to 1280 by 720, guest stays off and no
        // destination is set.
        QTest::newRow("defaults") << QStringList{"--screenshot", "a.png"} << true << true << "a.png"
                                  << QSize(1280, 720) << false << -1;
        QTest::newRow("all") << QStringList{"--guest", "--screenshot", "b.png", "--size",
                                            "600x900", "--nav",        "2"}
                             << true << true << "b.png" << QSize(600, 900) << true << 2;
        // The word after --screenshot is itself an option, so it is not taken as the file name.
        QTest::newRow("missing file") << QStringList{"--screenshot", "--guest"} << true << false
                                      << "" << QSize() << false << -1;
        QTest::newRow("bad size") << QStringList{"--screenshot", "c.png", "--size", "wide"} << true
                                  << false << "" << QSize() << false << -1;
        QTest::newRow("bad destination") << QStringList{"--screenshot", "c.png", "--nav", "7"}
                                         << true << false << "" << QSize() << false << -1;
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        QFETCH(bool, valid);
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(bool, guest);
        QFETCH(int, nav);
        QString error;
        const auto request = parseScreenshotRequest(arguments, &error);
        // No option gives neither request nor error, a bad value gives an error alone, and a good
        // list gives a request with the error left empty.
        QCOMPARE(error.isEmpty(), valid);
        QCOMPARE(request.has_value(), requested && valid);
        if (!request)
            return;
        QCOMPARE(request->file, file);
        QCOMPARE(request->size, size);
        QCOMPARE(request->guest, guest);
        QCOMPARE(request->navIndex.value_or(-1), nav);
    }

    void writesThePictureOfTheStartedWindow() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        // Built from the started backend and kept alive past the root view, which is declared
        // later and so destroyed first.
        LaunchAddress launch(backend.baseUrl());
        const QString file = platform.dir.filePath("frame.png");
        const QStringList arguments{"--screenshot", file, "--size", "700x500", "--guest"};
        std::unique_ptr<QWidget> root(yvnCreateRootView(&arguments));
        QVERIFY(root);
        root->show();
        // The picture is written while the event loop runs, so the test waits for the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 15000);
        const QImage image(file);
        QCOMPARE(image.size(), QSize(700, 500));
        // The title bar's gradient starts at the left edge.
        QCOMPARE(image.pixelColor(1, 2), QColor(0x12, 0x34, 0x61));
    }
};

QTEST_MAIN(ScreenshotOptionTest)
#include "screenshot_option_test.moc"
