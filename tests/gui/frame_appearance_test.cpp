/*
 * Checks the page background tint at two moments: as soon as the root view has been built, and
 * after a new tint is chosen while the window is showing. Each case installs a test platform and a
 * launch address before calling createRootView(), so the view is built with both in place. The
 * first test reads the colour with no event loop turn in between, while the second polls the
 * state, the painted pixels and finally the stored preference.
 */
#include "look/appearance.h"
#include "shell/app_entry.h"
#include "shell/home_page.h"
#include "shell/page_frame.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

class FrameAppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void storedTintIsInForceBeforeTheFirstFrame_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("color");
        QTest::newRow("pink") << "pink" << QColor(0xFB, 0xF1, 0xF4);
        // A missing preference and an unknown name such as "purple" both end in the same default
        // colour.
        QTest::newRow("nothing") << "" << QColor(0xDC, 0xEB, 0xFC);
        QTest::newRow("purple") << "purple" << QColor(0xDC, 0xEB, 0xFC);
    }

    void storedTintIsInForceBeforeTheFirstFrame() {
        QFETCH(QString, stored);
        QFETCH(QColor, color);
        TestPlatform platform;
        LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
        // An empty value writes no preference at all, so the "nothing" row covers an absent key
        // and not an empty stored string.
        if (!stored.isEmpty())
            platform.presetPreference("yvn_background", stored);
        // The checks below are plain QCOMPAREs on purpose: a QTRY form would run the event loop
        // and let a tint that arrives late pass.
        std::unique_ptr<QWidget> root(createRootView());
        // Nothing has run on the event loop yet.
        QCOMPARE(static_cast<YorvaneApp*>(root.get())->background(), color);
        QCOMPARE(QApplication::palette().color(QPalette::Window), color);
    }

    void choosingATintRepaintsTheFrame() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        LaunchAddress launch(backend.baseUrl());
        std::unique_ptr<QWidget> root(createRootView());
        auto* app = static_cast<YorvaneApp*>(root.get());
        app->resize(1400, 700);
        app->show();
        HomePageState& state = *app->homePage()->state();
        QTRY_VERIFY(!state._booting);
        state._update([&] { state._guestBrowsing = true; });
        QTRY_VERIFY(app->findChild<PageFrame*>() && app->findChild<PageFrame*>()->isVisible());
        // Beside the 1080-wide content column the page background shows.
        const QPoint margin(100, 650);
        QTRY_COMPARE(app->grab().toImage().pixelColor(margin), QColor(0xDC, 0xEB, 0xFC));

        appAppearance().select(QStringLiteral("green"));
        QTRY_COMPARE(app->background(), QColor(0xEF, 0xF7, 0xF1));
        QTRY_COMPARE(app->grab().toImage().pixelColor(margin), QColor(0xEF, 0xF7, 0xF1));
        // The choice is saved asynchronously, so the read below must wait for the pending save or
        // it could run before the write.
        QCoro::waitFor(appAppearance().pendingSave());
        QCOMPARE(QCoro::waitFor(Platform::instance().prefs().read("yvn_background")),
                 std::optional<QString>("green"));
    }
};

QTEST_MAIN(FrameAppearanceTest)
#include "frame_appearance_test.moc"
