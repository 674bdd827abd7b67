// The city dialog: typed names, quick choices, the stored city and the one-shot location.
#include "gui_driver.h"
#include "hall/city_picker_dialog.h"
#include "hall_test_support.h"
#include "platform/position_timeout.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>

using namespace yvn;
using namespace yvn::test;

namespace {

// A location service whose answers each test sets; a fix can be held back.
class ScriptedLocation : public LocationAccess {
public:
    // A granted permission by default, so a test that changes nothing gets a fix.
    LocationPermission status = LocationPermission::WhileInUse;
    bool timeout = false;
    // A fixed wait before the answer; 0 skips it.
    int fixDelayMs = 0;
    bool hold = false; // the fix waits until a test lets it go

    QCoro::Task<bool> locationServiceEnabled() override { co_return true; }
    QCoro::Task<LocationPermission> permissionStatus() override { co_return status; }
    // Asking for permission is refused for good, so a test that starts from Denied can't end up
    // with a fix by way of the prompt.
    QCoro::Task<LocationPermission> askPermission() override {
        co_return LocationPermission::DeniedForever;
    }
    QCoro::Task<GeoPoint> currentPosition() override {
        // The steps run in order: the fixed delay, then the hold, then the timeout or the fix. The
        // waits are coroutines, so the event loop keeps running and a test can use the dialog
        // meanwhile.
        if (fixDelayMs > 0)
            co_await HomePageState::_delay(std::chrono::milliseconds(fixDelayMs));
        // Polled every 10 ms, so a fix is let go shortly after a test clears the flag.
        while (hold)
            co_await HomePageState::_delay(std::chrono::milliseconds(10));
        // Thrown inside the coroutine, so it surfaces where the caller awaits the position.
        if (timeout)
            throw PositionTimeout();
        // The locating test expects exactly these coordinates in the request body.
        co_return GeoPoint{30.27, 120.15};
    }
};

struct CityFixture : StateFixture {
    // Shared with the platform, so a test can change the answers while the program is using the
    // service.
    std::shared_ptr<ScriptedLocation> location = std::make_shared<ScriptedLocation>();
    CityFixture() {
        // Empty lists are enough: the tests look at which requests are sent, not at what comes
        // back.
        backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
        Platform::instance().location = location;
    }
    // Starts the picker without waiting for it to finish and hands back its dialog, or null with a
    // warning if none appears. The run goes to the caller, whose wait for run->done tells when the
    // picker has ended; a second call replaces it.
    CityPickerDialog* openPicker(std::shared_ptr<Run>& run) {
        run = start(state->_showCityPicker());
        CityPickerDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog<CityPickerDialog>()) != nullptr; }))
            qWarning("the city dialog did not open");
        return dialog;
    }
};

} // namespace

// Each test, and each data row, builds its own fixture, so regions, stored settings and request
// counts don't carry over.
class HallCityTest : public QObject {
    Q_OBJECT
private slots:
    void fieldStartsFromTheBrowsingCity_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("field");
        // "全国" stands for no particular city, so the field starts empty and not with that word in
        // it.
        QTest::newRow("whole country") << "全国"
                                       << "";
        QTest::newRow("a city") << "杭州"
                                << "杭州";
    }
    void fieldStartsFromTheBrowsingCity() {
        QFETCH(QString, region);
        QFETCH(QString, field);
        CityFixture f;
        QVERIFY(f.startState());
        f.state->_region = region;
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        QVERIFY(dialog);
        QCOMPARE(child<QLineEdit>(dialog, "cityNameField")->text(), field);
        // No position is known yet, so there is nothing to report. The locating test covers
        // reopening with a known one.
        QVERIFY(!child<QLabel>(dialog, "cityStatus")->isVisible());
        QVERIFY(click(child<QPushButton>(dialog, "cityCancelButton")));
        QTRY_VERIFY(run->done);
        QCOMPARE(f.state->_region, region);
        // Zero also shows that starting the state loads no services by itself, which lets the
        // other tests count from 0.
        QCOMPARE(f.backend.countOf("/api/services"), 0);
    }

    void blanksKeepTheDialogOpenAndATypedCityApplies() {
        CityFixture f;
        QVERIFY(f.startState());
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        auto* field = child<QLineEdit>(dialog, "cityNameField");
        // Three blanks count as no name, and both ways of confirming, the button and Return, have
        // to refuse them.
        QTest::keyClicks(field, QStringLiteral("   "));
        QVERIFY(click(child<QPushButton>(dialog, "cityConfirmButton")));
        QTest::keyClick(field, Qt::Key_Return);
        // Gives a wrongly accepted entry time to close the dialog before the check that it is
        // still open.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        field->clear();
        field->insert(QStringLiteral("  苏州 ")); // typed through the input method
        // The blanks around the name are dropped: "  苏州 " has to be applied, stored and sent as
        // "苏州".
        QVERIFY(click(child<QPushButton>(dialog, "cityConfirmButton")));
        QTRY_VERIFY(run->done);
        QCOMPARE(f.state->_region, QStringLiteral("苏州"));
        // A separate QSettings reads the file itself, so this checks what was stored and not what
        // the state remembers.
        QCOMPARE(
            QSettings(f.platform.settingsPath(), QSettings::IniFormat).value("yvn_city").toString(),
            QStringLiteral("苏州"));
        // One change of city reloads each of the two lists exactly once.
        QCOMPARE(f.backend.countOf("/api/services"), 1);
        QCOMPARE(f.backend.countOf("/api/content"), 1);
        // The recorded query is in encoded form, so the expected name is encoded before the
        // comparison.
        const QString region = QStringLiteral("region=") + encodeQueryComponent("苏州");
        QVERIFY(f.backend.requestsTo("/api/services").first().query.contains(region));
        QVERIFY(f.backend.requestsTo("/api/content").first().query.contains(region));
    }

    void wholeCountryChipDropsTheRegion() {
        CityFixture f;
        QVERIFY(f.startState());
        // Starts from a city, so that choosing the whole country is a real change.
        f.state->_region = QStringLiteral("武汉");
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        const QList<QPushButton*> chips = dialog->findChildren<QPushButton*>("cityChip");
        QCOMPARE(chips.size(), 9);
        QCOMPARE(chips.first()->text(), QStringLiteral("全国"));
        // A chip applies and closes at once, without the confirm button.
        QVERIFY(click(chips.first()));
        QTRY_VERIFY(run->done);
        QCOMPARE(f.state->_region, QStringLiteral("全国"));
        // The whole country is sent by leaving the parameter out, not as a region named "全国".
        QVERIFY(!f.backend.requestsTo("/api/services").first().query.contains("region"));
        QVERIFY(!f.backend.requestsTo("/api/content").first().query.contains("region"));
    }

    void locating_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("timeout");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("field");
        using P = LocationPermission;
        // The permission is granted in this row, so the missing login alone explains the message.
        // The timeout row is built the same way.
        QTest::newRow("guest") << false << int(P::Always) << false << "杭州"
                               << "自动定位请先登录，也可直接手动选择城市。"
                               << "";
        QTest::newRow("refused permission") << true << int(P::Denied) << false << "杭州"
                                            << "未获得定位权限，你仍可手动选择城市。"
                                            << "";
        QTest::newRow("no fix in time") << true << int(P::Always) << true << "杭州"
                                        << "定位超时，请重试或手动选择城市。"
                                        << "";
        // The fix succeeds but the backend names no city, so a request is still sent and the field
        // stays empty.
        QTest::newRow("no city known") << true << int(P::WhileInUse) << false << ""
                                       << "未识别到城市，请手动选择。"
                                       << "";
        QTest::newRow("located") << true << int(P::WhileInUse) << false << "杭州"
                                 << "已定位到杭州，点击确定使用该城市。"
                                 << "杭州";
    }
    void locating() {
        QFETCH(bool, loggedIn);
        QFETCH(int, permission);
        QFETCH(bool, timeout);
        QFETCH(QString, city);
        QFETCH(QString, status);
        QFETCH(QString, field);
        CityFixture f;
        f.location->status = static_cast<LocationPermission>(permission);
        f.location->timeout = timeout;
        // Registered for every row, even those that must not reach it; the request count tells
        // them apart.
        f.backend.on("POST", "/api/location/city", Reply::json(QJsonObject{{"city", city}}));
        QVERIFY(f.startState());
        if (loggedIn)
            logIn(*f.state);
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        QVERIFY(click(child<QPushButton>(dialog, "locateButton")));
        auto* statusLine = child<QLabel>(dialog, "cityStatus");
        QTRY_COMPARE(statusLine->text(), status);
        QVERIFY(statusLine->isVisible());
        // Checked without waiting: when the final message shows, the lookup must already be over.
        QVERIFY(!f.state->_locating);
        QVERIFY(child<QPushButton>(dialog, "locateButton")->isEnabled());
        QCOMPARE(child<QLineEdit>(dialog, "cityNameField")->text(), field);
        // True for two of the five rows, "no city known" and "located". The others stop at the
        // login, the permission or the fix, before the backend is asked.
        const bool asked = loggedIn && !timeout && permission != int(LocationPermission::Denied);
        QCOMPARE(f.backend.countOf("/api/location/city"), asked ? 1 : 0);
        if (asked) {
            const QJsonObject body = f.backend.requestsTo("/api/location/city").first().json();
            QCOMPARE(body.value("latitude").toDouble(), 30.27);
            QCOMPARE(body.value("longitude").toDouble(), 120.15);
            QCOMPARE(body.value("consent").toBool(), true);
        }
        // Nothing applies until the user confirms.
        QCOMPARE(f.state->_region, QStringLiteral("全国"));
        QVERIFY(click(child<QPushButton>(dialog, "cityCancelButton")));
        QTRY_VERIFY(run->done);
        // The position is kept once there is a fix, even if no city was found for it and although
        // the dialog was cancelled.
        QCOMPARE(f.state->_lastPosition.has_value(), asked);

        if (asked) {
            // Reopening starts with the known position.
            dialog = f.openPicker(run);
            QCOMPARE(child<QLabel>(dialog, "cityStatus")->text(),
                     QStringLiteral("已获取当前位置，请确认浏览城市。"));
            dialog->reject();
            QTRY_VERIFY(run->done);
        }
    }

    void closingDuringALookupEndsQuietly() {
        CityFixture f;
        // Long enough to check the busy button and close the dialog before the fix arrives.
        f.location->fixDelayMs = 400;
        f.backend.on("POST", "/api/location/city", Reply::json(QJsonObject{{"city", "杭州"}}));
        QVERIFY(f.startState());
        logIn(*f.state);
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        auto* locate = child<QPushButton>(dialog, "locateButton");
        QVERIFY(click(locate));
        QTRY_VERIFY(f.state->_locating);
        QCOMPARE(locate->text(), QStringLiteral("正在定位…"));
        QVERIFY(!locate->isEnabled());
        dialog->reject();
        // The picker ends without waiting for the lookup, which goes on in the state until its fix
        // arrives.
        QTRY_VERIFY(run->done);
        QTRY_VERIFY(!f.state->_locating);
        // The late fix is still remembered, but it is not turned into a city.
        QVERIFY(f.state->_lastPosition.has_value());
        // Leaves time for a stray request to turn up, as a count of 0 read at once would prove
        // little.
        QTest::qWait(100);
        QCOMPARE(f.backend.countOf("/api/location/city"), 0);
        QCOMPARE(f.state->_region, QStringLiteral("全国"));
    }

    void reopenedPickerFollowsARunningLookup() {
        CityFixture f;
        // A hold and not a delay: closing and reopening the dialog takes an unknown time, and the
        // lookup has to be running throughout.
        f.location->hold = true;
        f.backend.on("POST", "/api/location/city", Reply::json(QJsonObject{{"city", "杭州"}}));
        QVERIFY(f.startState());
        logIn(*f.state);
        std::shared_ptr<Run> run;
        CityPickerDialog* dialog = f.openPicker(run);
        QVERIFY(click(child<QPushButton>(dialog, "locateButton")));
        QTRY_VERIFY(f.state->_locating);
        QVERIFY(click(child<QPushButton>(dialog, "cityCancelButton")));
        QTRY_VERIFY(run->done);

        dialog = f.openPicker(run);
        QVERIFY(dialog);
        auto* locate = child<QPushButton>(dialog, "locateButton");
        // Nothing was pressed in this dialog, so its busy look has to come from the lookup still
        // running in the state.
        QVERIFY(!locate->isEnabled());
        QCOMPARE(locate->text(), QStringLiteral("正在定位…"));
        // The spinner turns in place of the icon.
        QVERIFY(dialog->spinnerTurning());
        // The button has an icon set even while busy, so spinnerTurning() is what tells busy from
        // idle.
        QVERIFY(!locate->icon().isNull());
        f.location->hold = false;
        QTRY_VERIFY(locate->isEnabled());
        QCOMPARE(locate->text(), QStringLiteral("定位当前位置"));
        QVERIFY(!dialog->spinnerTurning());
        QVERIFY(!f.state->_locating);
        // The finished lookup belonged to the closed picker: it fills nothing in here.
        QCOMPARE(child<QLineEdit>(dialog, "cityNameField")->text(), QString());
        // Closing the first picker dropped its city request, and reopening doesn't revive it.
        QCOMPARE(f.backend.countOf("/api/location/city"), 0);

        // A new lookup started here does fill the field. With the hold released, the fix comes at
        // once and the confirm button applies the city found.
        QVERIFY(click(locate));
        QTRY_COMPARE(child<QLabel>(dialog, "cityStatus")->text(),
                     QStringLiteral("已定位到杭州，点击确定使用该城市。"));
        QVERIFY(click(child<QPushButton>(dialog, "cityConfirmButton")));
        QTRY_VERIFY(run->done);
        QCOMPARE(f.state->_region, QStringLiteral("杭州"));
    }
};

QTEST_MAIN(HallCityTest)
#include "hall_city_test.moc"
