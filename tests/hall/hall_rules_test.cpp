// The pure rules of the service hall: grid columns, source links, related services,
// grouping, paging merges and the location check.
#include "base/record_lists.h"
#include "base/request_errors.h"
#include "gui_driver.h"
#include "hall/category_tile.h"
#include "hall/location_service.h"
#include "hall/policy_services.h"
#include "hall/service_categories_grid.h"
#include "platform/position_timeout.h"
#include "state/home_page_state.h"
#include "ui/category_grid_rules.h"
#include "ui/overscroll_gesture.h"

#include <QAccessible>
#include <QJsonArray>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace yvn;

namespace {

// The display name is derived from the username, so "b" becomes "b机构". An empty provider gives a
// record with an empty username, which the grouping test uses for a service without an
// institution.
QJsonObject service(int id, const QString& provider, const QString& title,
                    const QString& category) {
    return QJsonObject{{"id", id},
                       {"provider_username", provider},
                       {"provider_name", provider + "机构"},
                       {"title", title},
                       {"category", category}};
}

// A location service whose answers each test sets.
class ScriptedLocation : public LocationAccess {
public:
    // The defaults describe the case where everything works: service on, permission granted, no
    // timeout. A test changes only what it is about.
    bool enabled = true;
    LocationPermission status = LocationPermission::WhileInUse;
    // The answer to the prompt is kept apart from the status before it, so a test can start denied
    // and end granted, or the other way round.
    LocationPermission asked = LocationPermission::WhileInUse;
    bool timeout = false;
    // These two counters let a test prove that the user was not prompted, or the position not
    // read, when it should not have been.
    int asks = 0;
    int fixes = 0;

    QCoro::Task<bool> locationServiceEnabled() override { co_return enabled; }
    QCoro::Task<LocationPermission> permissionStatus() override { co_return status; }
    QCoro::Task<LocationPermission> askPermission() override {
        ++asks;
        co_return asked;
    }
    QCoro::Task<GeoPoint> currentPosition() override {
        // Counted before the throw, so an attempt that times out counts as well.
        ++fixes;
        if (timeout)
            throw PositionTimeout();
        co_return GeoPoint{30.25, 120.16};
    }
};

// What one run of locateOnce left behind. At most one of point and error is set, and both are
// final once done is true.
struct LocateOutcome {
    bool done = false;
    std::optional<GeoPoint> point;
    std::exception_ptr error;
};

// Both pointers are taken by value, so the coroutine's frame shares ownership of them. A test that
// returns early on a failed check then leaves no dangling access or outcome behind.
QCoro::Task<> runLocate(std::shared_ptr<LocationAccess> access,
                        std::shared_ptr<LocateOutcome> outcome) {
    try {
        outcome->point = co_await locateOnce(access);
    } catch (...) {
        // The exception is stored instead of leaving the coroutine, so that the test can look at
        // its text or type later.
        outcome->error = std::current_exception();
    }
    // Set last and on both paths, because the tests poll it before they read the other two fields.
    outcome->done = true;
}

} // namespace

// Most tests here are tables: a _data slot lists inputs with the expected result, and the slot of
// the same name runs one row at a time. The rules are called directly, with no backend or
// logged-in state. The grid is also tested as a real widget, for its height, clicks and
// accessibility, and the location check runs as a coroutine against ScriptedLocation, which counts
// prompts and position reads.
class HallRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Steps written as "time:delta:flags", flags m (momentum) and s (scrolled away from
    // the top); the refreshes are the indices of the steps that complete a pull.
    void overscrollGesture_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("refreshAt");
        QTest::newRow("one notch at rest") << QStringList{"1000:120:"} << QList<int>{};
        // 120 and 240 are not yet enough; the third notch brings the sum to 360 and completes the
        // pull at index 2.
        QTest::newRow("three notches at rest")
            << QStringList{"1000:120:", "1080:120:", "1160:120:"} << QList<int>{2};
        // Five steps add up to 600, yet momentum never counts towards a pull.
        QTest::newRow("touchpad momentum at the top")
            << QStringList{"1000:120:m", "1020:120:m", "1040:120:m", "1060:120:m", "1080:120:m"}
            << QList<int>{};
        // The last four steps are at the top and add up to 480, but they follow the scroll without
        // a rest and so still belong to it.
        QTest::newRow("fast scroll runs into the top")
            << QStringList{"1000:120:s", "1050:120:s", "1100:120:",
                           "1150:120:",  "1200:120:",  "1250:120:"}
            << QList<int>{};
        // The step at 1050 is the tail of the scroll. After a rest of 550 the steps at 1600, 1700
        // and 1800 count and reach 360 at index 4.
        QTest::newRow("rest after reaching the top, then push")
            << QStringList{"1000:120:s", "1050:120:", "1600:120:", "1700:120:", "1800:120:"}
            << QList<int>{4};
        // With 1000 between the notches, each one starts from zero again and the sum stays at 120.
        QTest::newRow("notches far apart")
            << QStringList{"1000:120:", "2000:120:", "3000:120:"} << QList<int>{};
        // The step of -120 discards the 240 gathered so far, so the last notch stands alone.
        QTest::newRow("downward turn ends the push")
            << QStringList{"1000:120:", "1080:120:", "1160:-120:", "1240:120:"} << QList<int>{};
        // 240 + 120 completes the first pull at index 1 and the sum starts over. The later step of
        // 360 is enough by itself, so index 2 is a second pull.
        QTest::newRow("two pulls")
            << QStringList{"1000:240:", "1080:120:", "2000:360:"} << QList<int>{1, 2};
    }
    void overscrollGesture() {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, refreshAt);
        // One object takes all steps of a row, since its answer depends on the steps before.
        OverscrollGesture gesture;
        QList<int> refreshed;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList parts = steps[i].split(':');
            // The split keeps empty parts, so a step without flags still has a third part to
            // search. The s flag is inverted on the way: "1000:120:s" becomes time 1000, delta
            // 120, no momentum and not at the top.
            const OverscrollGesture::Step step{parts[0].toLongLong(), parts[1].toInt(),
                                               parts[2].contains('m'), !parts[2].contains('s')};
            if (gesture.feed(step))
                refreshed << i;
        }
        QCOMPARE(refreshed, refreshAt);
    }

    void gridColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<int>("lines");
        // At normal text size the column count jumps at fixed widths: 4 below 320, 5 from 320 and
        // 10 from 850. The rows on either side of each jump pin down which side the limit itself
        // belongs to.
        QTest::newRow("319 at 1.0") << 319.0 << 1.0 << 4 << 86.0 << 1;
        QTest::newRow("320 at 1.0") << 320.0 << 1.0 << 5 << 86.0 << 1;
        QTest::newRow("849 at 1.0") << 849.0 << 1.0 << 5 << 86.0 << 1;
        QTest::newRow("850 at 1.0") << 850.0 << 1.0 << 10 << 86.0 << 1;
        // Only the row height grows with the text here, 86 * 1.3 = 111.8; the columns still follow
        // the fixed widths.
        QTest::newRow("850 at 1.3 keeps breakpoints") << 850.0 << 1.3 << 10 << 111.8 << 1;
        // At 1.5 labels get two lines and rows are 86 * 1.5 = 129 high. The next two rows show the
        // column count held between 2 and 10 at this text size, however narrow or wide the grid
        // is.
        QTest::newRow("600 at 1.5") << 600.0 << 1.5 << 5 << 129.0 << 2;
        QTest::newRow("200 at 1.5 clamps up") << 200.0 << 1.5 << 2 << 129.0 << 2;
        QTest::newRow("2000 at 1.5 clamps down") << 2000.0 << 1.5 << 10 << 129.0 << 2;
    }
    void gridColumns() {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(double, rowHeight);
        QFETCH(int, lines);
        const CategoryGridLayout layout = categoryGridLayout(width, scale);
        QCOMPARE(layout.columns, columns);
        // The height is a product of doubles, which may differ from the written decimal in its
        // last bits, so an exact comparison could fail.
        QVERIFY(qAbs(layout.rowHeight - rowHeight) < 1e-9);
        QCOMPARE(layout.labelLines, lines);
    }

    void gridWidgetFollowsItsWidth() {
        ServiceCategoriesGrid grid(QString(), nullptr, nullptr);
        grid.setTextScale(1.5);
        // The height given here does not last: the grid sets its own from the rows it needs.
        grid.resize(600, 100);
        grid.show();
        QCOMPARE(grid.currentLayout().columns, 5);
        // Ten tiles in five columns: two rows of 129 with one gap, plus the padding.
        QCOMPARE(grid.height(), 2 * 129 + 8 + 16);
        // With five columns, tile 5 opens the second row, directly below tile 0.
        QCOMPARE(grid.tiles()[5]->geometry().top(), grid.tiles()[0]->geometry().top() + 129 + 8);
        grid.setTextScale(1.0);
        grid.resize(850, 100);
        QCOMPARE(grid.currentLayout().columns, 10);
        // All ten tiles now fit in one row, so the height is 102. It is polled because it may
        // settle only after the resize has been handled.
        QTRY_COMPARE(grid.height(), 86 + 16);
    }

    void gridSelection_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("selectedTile");
        // An empty category means no filter and selects the first tile. A category without a tile
        // of its own gives -1, which no index equals, so nothing is selected.
        QTest::newRow("all") << QString() << 0;
        QTest::newRow("grid category") << QStringLiteral("法律服务") << 8;
        QTest::newRow("dialog-only category") << QStringLiteral("贷款") << -1;
    }
    void gridSelection() {
        QFETCH(QString, category);
        QFETCH(int, selectedTile);
        QStringList picked;
        int more = 0;
        // The first callback receives the picked category's name, the second takes no name and
        // belongs to the last tile.
        ServiceCategoriesGrid grid(
            category, [&](const QString& name) { picked << name; }, [&] { ++more; });
        for (int i = 0; i < grid.tiles().size(); ++i) {
            QCOMPARE(grid.tiles()[i]->isSelected(), i == selectedTile);
            // Screen readers meet each tile as a button that tells whether it is selected.
            QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(grid.tiles()[i]);
            QVERIFY(tile);
            QCOMPARE(tile->role(), QAccessible::Button);
            QCOMPARE(tile->text(QAccessible::Name), grid.tiles()[i]->label());
            QVERIFY(tile->state().selectable);
            QCOMPARE(bool(tile->state().selected), i == selectedTile);
        }
        grid.resize(850, 120);
        grid.show();
        // Tile 0 reports an empty name, tile 3 its category, and tile 9 calls the second callback
        // instead of picking anything.
        QVERIFY(yvn::test::click(grid.tiles()[0]));
        QVERIFY(yvn::test::click(grid.tiles()[3]));
        QVERIFY(yvn::test::click(grid.tiles()[9]));
        // A screen reader's press picks the category like a click.
        QAccessibleInterface* law = QAccessible::queryAccessibleInterface(grid.tiles()[8]);
        QVERIFY(law->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        law->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The names arrive in the order of the presses, with tile 9 missing because it only raised
        // the other counter.
        QCOMPARE(picked,
                 (QStringList{QString(), QStringLiteral("商标专利"), QStringLiteral("法律服务")}));
        QCOMPARE(more, 1);
        // Tapping never flips the selection by itself; the owner decides it.
        QCOMPARE(grid.tiles()[3]->isSelected(), selectedTile == 3);
    }

    void sourceLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https under suffix") << "https://www.beijing.gov.cn/zhengce/1.html" << true;
        QTest::newRow("http in capitals") << "HTTP://WWW.SZ.GOV.CN/a" << true;
        // The suffix is ".gov.cn" with its dot, so neither a host that merely ends in the same
        // letters nor the bare domain gov.cn matches.
        QTest::newRow("suffix letters without dot") << "https://evilgov.cn/a" << false;
        QTest::newRow("bare suffix domain") << "https://gov.cn/a" << false;
        QTest::newRow("ftp") << "ftp://files.hangzhou.gov.cn/a.pdf" << false;
        // The real host is x.gov.cn, which does match the suffix; the link is refused because of
        // the user-info in front of it.
        QTest::newRow("user-info") << "https://user:pw@www.gov.cn.example.com@x.gov.cn/" << false;
        QTest::newRow("plain user") << "https://someone@www.hubei.gov.cn/" << false;
        QTest::newRow("empty") << "" << false;
        // Only the host is compared with the suffix; text in the path has no say.
        QTest::newRow("suffix in path only") << "https://example.com/www.gov.cn" << false;
        QTest::newRow("at sign in query is fine") << "https://www.gov.cn.x.gov.cn/?a=@b" << true;
    }
    void sourceLinks() {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        QCOMPARE(isOfficialSourceUrl(url, QStringLiteral(".gov.cn")), usable);
    }

    void relatedServices_data() {
        QTest::addColumn<QString>("policyTitle");
        QTest::addColumn<QString>("policyCategory");
        QTest::addColumn<QList<int>>("related");
        // The title's 专利 selects the whole group, and a service belongs to it by title or by
        // category: 1 and 3 qualify through their titles alone, since 其他服务 and an empty category
        // say nothing.
        QTest::newRow("patent relates to the IP group") << "关于专利转化的通知"
                                                        << "通知公告" << QList<int>{1, 2, 3};
        // The title names no group here; 财税 in the category is what brings in bookkeeping and
        // audit, 4 and 5.
        QTest::newRow("category text takes part") << "年度通知"
                                                  << "财税" << QList<int>{4, 5};
        // A policy that touches two groups gets the services of both, each listed once.
        QTest::newRow("two groups") << "商标与法律咨询"
                                    << "" << QList<int>{1, 2, 3, 6};
        // Without a matching group the result is empty, not the full list of services.
        QTest::newRow("no group") << "招考录用公告"
                                  << "招考录用" << QList<int>{};
    }
    void relatedServices() {
        QFETCH(QString, policyTitle);
        QFETCH(QString, policyCategory);
        QFETCH(QList<int>, related);
        const QList<QJsonObject> services{
            service(1, "a", "知识产权代理", "其他服务"),
            service(2, "a", "商标注册", "商标专利"),
            service(3, "b", "著作权登记", ""),
            service(4, "c", "代理记账", "代理记账"),
            service(5, "c", "年度审计", "审计服务"),
            service(6, "d", "企业合同审查", "法律服务"),
            service(7, "e", "办公室装修", "建筑设计"),
        };
        QJsonObject policy{{"title", policyTitle}};
        // An empty column leaves the key out altogether, so this row also covers a policy record
        // that has no category.
        if (!policyCategory.isEmpty())
            policy.insert("category", policyCategory);
        QList<int> ids;
        for (const QJsonObject& kept : relatedPolicyServices(policy, services))
            ids << kept.value("id").toInt();
        QCOMPARE(ids, related);
    }

    void groupingKeepsFirstAppearance() {
        const QList<QJsonObject> services{
            service(1, "b", "x", "工商代办"), service(2, "a", "y", "代理记账"),
            service(3, "b", "z", "工商代办"), service(4, "", "w", "法律服务"),
            service(5, "b", "v", "税务咨询")};
        const QList<InstitutionGroup> groups = groupByInstitution(services);
        // Services 1, 3 and 5 go to "b", 2 to "a", and 4 to a group with an empty username. "b"
        // leads because its first service comes first in the list.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].username, QStringLiteral("b"));
        QCOMPARE(groups[0].services.size(), 3);
        // Services 1 and 3 share a category, which is named once, at the place where it first
        // appeared.
        QCOMPARE(distinctCategories(groups[0].services),
                 (QStringList{QStringLiteral("工商代办"), QStringLiteral("税务咨询")}));
        // With the flag set, the service that has no username no longer forms a group, which
        // leaves "b" and "a".
        QCOMPARE(groupByInstitution(services, true).size(), 2);
    }

    void appendingSkipsKnownIds() {
        QList<QJsonObject> list{service(1, "a", "x", ""), service(2, "a", "y", "")};
        // Id 2 is already listed and keeps its old title. Id 3 occurs twice within the new batch
        // and is added once, so two records grow to three.
        appendNewById(list, {service(2, "a", "changed", ""), service(3, "b", "z", ""),
                             service(3, "b", "again", "")});
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[1].value("title").toString(), QStringLiteral("y"));
        QCOMPARE(list[2].value("id").toInt(), 3);
        // The longer list goes first and the expected beginning second; swapped, the answer is
        // false because the shorter list cannot begin with the longer one.
        QVERIFY(startsWithSameRecords(list, list.mid(0, 2)));
        QVERIFY(!startsWithSameRecords(list.mid(0, 2), list));
    }

    void regionLabel_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("label");
        // A missing key and an empty array read the same to the user; several regions are joined
        // with 、.
        QTest::newRow("absent") << QJsonObject{} << "未填写";
        QTest::newRow("empty") << QJsonObject{{"service_regions", QJsonArray{}}} << "未填写";
        QTest::newRow("list") << QJsonObject{{"service_regions", QJsonArray{"杭州", "宁波"}}}
                              << "杭州、宁波";
    }
    void regionLabel() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, label);
        QCOMPARE(HomePageState::_serviceRegionLabel(record), label);
    }

    void policyDates() {
        // The date comes out the same with or without a time of day. Text that is not a date is
        // passed through unchanged, and a missing value gives an empty string.
        QCOMPARE(policyDate(QJsonObject{{"published_at", "2024-05-01T08:00:00"}}),
                 QStringLiteral("2024年5月1日"));
        QCOMPARE(policyDate(QJsonObject{{"published_at", "2024-05-01"}}),
                 QStringLiteral("2024年5月1日"));
        QCOMPARE(policyDate(QJsonObject{{"published_at", "五一前后"}}), QStringLiteral("五一前后"));
        QCOMPARE(policyDate(QJsonObject{}), QString());
    }

    void locating_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("asks");
        using P = LocationPermission;
        // Permission would be granted here, but the service is checked first and its own message
        // wins.
        QTest::newRow("service off")
            << false << int(P::Always) << int(P::Always) << "系统定位未开启，请手动选择城市。" << 0;
        // The scripted answer to a prompt is a refusal, so this row would fail if the user were
        // asked despite a permission already given.
        QTest::newRow("granted") << true << int(P::WhileInUse) << int(P::Denied) << "" << 0;
        // Denied is the one status in this table that leads to a prompt, and the answer to that
        // prompt then decides.
        QTest::newRow("asked and granted") << true << int(P::Denied) << int(P::Always) << "" << 1;
        QTest::newRow("asked and refused") << true << int(P::Denied) << int(P::DeniedForever)
                                           << "未获得定位权限，你仍可手动选择城市。" << 1;
        // The prompt would grant the permission, yet it must not be shown after a final refusal.
        // The row after it asks the same of a status that cannot be determined.
        QTest::newRow("refused for good") << true << int(P::DeniedForever) << int(P::Always)
                                          << "未获得定位权限，你仍可手动选择城市。" << 0;
        QTest::newRow("undeterminable") << true << int(P::Unable) << int(P::Always)
                                        << "未获得定位权限，你仍可手动选择城市。" << 0;
    }
    void locating() {
        QFETCH(bool, enabled);
        QFETCH(int, status);
        QFETCH(int, asked);
        QFETCH(QString, failure);
        QFETCH(int, asks);
        auto access = std::make_shared<ScriptedLocation>();
        access->enabled = enabled;
        // The table carries permissions as int, so they are cast back before use.
        access->status = static_cast<LocationPermission>(status);
        access->asked = static_cast<LocationPermission>(asked);
        auto outcome = std::make_shared<LocateOutcome>();
        runLocate(access, outcome);
        QTRY_VERIFY(outcome->done);
        // An empty failure text stands for success, and the checks below derive from it whether a
        // point exists and how often the position was read.
        QCOMPARE(outcome->error ? errorText(outcome->error) : QString(), failure);
        QCOMPARE(outcome->point.has_value(), failure.isEmpty());
        QCOMPARE(access->asks, asks);
        // The position is read exactly once on success and not at all after a refusal.
        QCOMPARE(access->fixes, failure.isEmpty() ? 1 : 0);
    }

    void locatingPassesTheTimeoutOn() {
        auto access = std::make_shared<ScriptedLocation>();
        access->timeout = true;
        auto outcome = std::make_shared<LocateOutcome>();
        runLocate(access, outcome);
        QTRY_VERIFY(outcome->done);
        // Rethrowing lets the macro check the exact type: the timeout has to arrive as itself, not
        // turned into one of the permission messages.
        QVERIFY_THROWS_EXCEPTION(PositionTimeout, std::rethrow_exception(outcome->error));
    }
};

QTEST_MAIN(HallRulesTest)
#include "hall_rules_test.moc"
