/*
 * Checks how AppearanceController restores, changes and saves the background key kept under the
 * preference "yvn_background", and how the settings card mirrors it. The tests set up a
 * TestPlatform before touching a controller, since reads and writes go through the Platform
 * singleton. They drive coroutines with QCoro::waitFor, or check isReady() where the result must
 * be there without running the event loop. Two facts are tracked apart: the key and whether the
 * user chose it, so "gray" has one colour as the default and another as a choice.
 */
#include "gui_driver.h"
#include "look/appearance.h"
#include "look/background_settings.h"
#include "platform/platform.h"
#include "test_platform.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace yvn;
using namespace yvn::test;

namespace {

// Reads the store directly instead of asking the controller, so a test sees what was really
// written; an empty optional means no key was stored.
std::optional<QString> storedKey() {
    return QCoro::waitFor(Platform::instance().prefs().read(QStringLiteral("yvn_background")));
}

// Even with 0 ms the active timer makes the caller suspend and resume from the event loop. The
// timer lives in the coroutine frame, so it is destroyed when the coroutine ends.
QCoro::Task<> pause(int ms) {
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void restore_data() {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hasChoice");
        QTest::addColumn<QColor>("color");
        QTest::newRow("nothing stored") << ""
                                        << "gray" << false << QColor(0xDC, 0xEB, 0xFC);
        QTest::newRow("pink") << "pink"
                              << "pink" << true << QColor(0xFB, 0xF1, 0xF4);
        QTest::newRow("gray") << "gray"
                              << "gray" << true << QColor(0xF4, 0xF6, 0xF9);
        // An unknown key gives the same result as no key at all: value gray, no choice, default
        // colour. The next row shows that matching is case-sensitive.
        QTest::newRow("unknown colour") << "purple"
                                        << "gray" << false << QColor(0xDC, 0xEB, 0xFC);
        QTest::newRow("wrong case") << "Blue"
                                    << "gray" << false << QColor(0xDC, 0xEB, 0xFC);
    }

    void restore() {
        QFETCH(QString, stored);
        QFETCH(QString, value);
        QFETCH(bool, hasChoice);
        QFETCH(QColor, color);
        TestPlatform platform;
        // An empty cell leaves the preference absent rather than storing an empty string.
        if (!stored.isEmpty())
            platform.presetPreference("yvn_background", stored);
        AppearanceController appearance;
        QCOMPARE(appearance.value(), QStringLiteral("gray"));
        QVERIFY(!appearance.hasChoice());
        QCoro::Task<> restore = appearance.restore();
        // The preferences answer at once: restored before anything is drawn.
        QVERIFY(restore.isReady());
        QCOMPARE(appearance.value(), value);
        QCOMPARE(appearance.hasChoice(), hasChoice);
        QCOMPARE(appearance.color(), color);
    }

    void failedReadFallsBackToGray() {
        TestPlatform platform;
        AppearanceController appearance;
        // Choosing green first makes the fallback visible: the value goes from green to gray while
        // hasChoice stays true, which yields the chosen gray's colour, not the default one.
        QCoro::waitFor(appearance.select(QStringLiteral("green")));
        appearance.loadStored = []() -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error("store unavailable");
            // Never reached, but it makes the lambda a coroutine, so the exception travels through
            // the task and surfaces when that is awaited, not at the call.
            co_return std::nullopt;
        };
        QCoro::waitFor(appearance.restore());
        QCOMPARE(appearance.value(), QStringLiteral("gray"));
        // The choice flag stays as it was.
        QVERIFY(appearance.hasChoice());
        QCOMPARE(appearance.color(), QColor(0xF4, 0xF6, 0xF9));
    }

    void firstSelectionOfTheCurrentKeyNotifiesOnce() {
        TestPlatform platform;
        AppearanceController appearance;
        QCoro::waitFor(appearance.restore());
        QCOMPARE(appearance.color(), QColor(0xDC, 0xEB, 0xFC));
        // Attached after restore() so that only signals from the selection count. The key stays
        // gray, yet the colour changes because it is now a choice.
        QSignalSpy changed(&appearance, &AppearanceController::changed);
        QCoro::waitFor(appearance.select(QStringLiteral("gray")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(appearance.color(), QColor(0xF4, 0xF6, 0xF9));
        QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("gray")));
    }

    void chainedSavesStoreTheLastChoiceLast() {
        TestPlatform platform;
        AppearanceController appearance;
        QStringList order;
        // The first write is slow; the second must still land after it.
        appearance.storeChoice = [&order](QString key) -> QCoro::Task<> {
            // Blue waits 200 ms and green 0, so saves running side by side would record green
            // first.
            co_await pause(key == QStringLiteral("blue") ? 200 : 0);
            order << key;
            co_await Platform::instance().prefs().write(QStringLiteral("yvn_background"), key);
        };
        QSignalSpy changed(&appearance, &AppearanceController::changed);
        QCoro::Task<> first = appearance.select(QStringLiteral("blue"));
        QCoro::Task<> second = appearance.select(QStringLiteral("green"));
        // Both selections take effect before either save has finished; only the writes are queued.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(appearance.value(), QStringLiteral("green"));
        // Waiting for the second save alone is enough: the first must be ready by then.
        QCoro::waitFor(std::move(second));
        QVERIFY(first.isReady());
        QCOMPARE(order, (QStringList{"blue", "green"}));
        QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("green")));
    }

    void failedSaveKeepsTheChoiceAndTheChain() {
        TestPlatform platform;
        AppearanceController appearance;
        QStringList attempts;
        appearance.storeChoice = [&attempts](QString key) -> QCoro::Task<> {
            // Recorded before the throw, so the failed attempt counts too.
            attempts << key;
            if (key == QStringLiteral("cream"))
                throw std::runtime_error("disk full");
            co_await Platform::instance().prefs().write(QStringLiteral("yvn_background"), key);
        };
        appearance.select(QStringLiteral("cream"));
        QCoro::waitFor(appearance.select(QStringLiteral("pink")));
        QCOMPARE(attempts, (QStringList{"cream", "pink"}));
        QCOMPARE(appearance.value(), QStringLiteral("pink"));
        QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("pink")));
    }

    void unknownKeyChangesAndStoresNothing() {
        TestPlatform platform;
        AppearanceController appearance;
        QSignalSpy changed(&appearance, &AppearanceController::changed);
        QCoro::Task<> save = appearance.select(QStringLiteral("purple"));
        QVERIFY(save.isReady());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(appearance.value(), QStringLiteral("gray"));
        QVERIFY(!appearance.hasChoice());
        // Lets any queued save finish first, so a late write could not slip past the check below.
        QCoro::waitFor(appearance.pendingSave());
        QCOMPARE(storedKey(), std::optional<QString>());
    }

    void settingsCardFollowsTheAppearance() {
        TestPlatform platform;
        // The card is built without a controller argument, so the test watches the
        // application-wide one.
        AppearanceController& appearance = appAppearance();
        QCoro::waitFor(appearance.restore());
        BackgroundSettings card;
        card.resize(360, 160);
        card.show();
        QStringList labels;
        for (BackgroundChip* chip : card.chips())
            labels << chip->text();
        QCOMPARE(labels, (QStringList{"浅灰", "浅蓝", "米白", "浅绿", "浅粉"}));
        // Before any choice the gray chip already reads as selected.
        QVERIFY(card.chips().at(0)->isChecked());
        // At 360 wide the five chips wrap onto a second row.
        QVERIFY(card.chips().at(4)->y() > card.chips().at(0)->y());

        QVERIFY(click(card.findChild<BackgroundChip*>("backgroundChip_pink")));
        QCOMPARE(appearance.value(), QStringLiteral("pink"));
        QCOMPARE(appearance.color(), QColor(0xFB, 0xF1, 0xF4));
        for (BackgroundChip* chip : card.chips())
            QCOMPARE(chip->isChecked(), chip->key() == QStringLiteral("pink"));
        // A click hands back no task, so the pending save is what to wait for before reading the
        // store.
        QCoro::waitFor(appearance.pendingSave());
        QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("pink")));
    }
};

QTEST_MAIN(AppearanceTest)
#include "appearance_test.moc"
