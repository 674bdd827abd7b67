// Cost of the order panel with a long list: building and painting it with 5,000 and 10,000
// orders against an empty panel, and appending one further page of 20 onto 10,000 against
// onto 5,000. Prints medians as rows of the benchmark table.
#include "bench_table.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "trade/order_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// Ids run from firstId without gaps and drive the fields that vary, so equal arguments give equal
// orders. Id 12 becomes number YV20261217000012, status "processing" (12 % 5 = 2) and month 01 (12
// % 12 + 1). A count of 0 gives an empty list.
QList<QJsonObject> makeOrders(int count, int firstId) {
    static const QStringList statuses{"pending", "accepted", "processing", "completed",
                                      "cancelled"};
    QList<QJsonObject> orders;
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        orders.append(QJsonObject{
            {"id", id},
            {"order_no", QStringLiteral("YV20261217%1").arg(id, 6, 10, QLatin1Char('0'))},
            {"status", statuses[id % statuses.size()]},
            {"service", QJsonObject{{"title", QStringLiteral("小规模纳税人代理记账%1").arg(id)},
                                    {"provider_name", "云帆企业服务"},
                                    {"provider_username", "vendor_demo"},
                                    {"provider_id", 2}}},
            {"customer",
             QJsonObject{{"display_name", "演示客户"}, {"username", "demo_customer"}, {"id", 1}}},
            {"price", "3600.00"},
            {"created_at",
             QStringLiteral("2026-%1-10T10:00:00+08:00").arg(id % 12 + 1, 2, 10, QLatin1Char('0'))},
            {"agreed_content", "每月做账报税"},
            {"events", QJsonArray{QJsonObject{{"to_status", "pending"},
                                              {"changed_at", "2026-01-10T10:00:00+08:00"},
                                              {"actor_name", "演示客户"}}}},
            {"requests", QJsonArray()}});
    }
    return orders;
}

// User 2 is the provider_id that makeOrders writes into each order, which fits the provider view.
// A total above the list's size tells the panel that more orders exist than it was given.
OrderPanelData dataFor(QList<QJsonObject> orders, int total) {
    OrderPanelData data;
    data.orders = std::move(orders);
    data.total = total;
    data.providerView = true;
    data.canAct = true;
    data.currentUserId = 2;
    return data;
}

// The second pass picks up events posted while the first ran. repaint() paints at once rather than
// queueing, so the painting falls inside the caller's timing.
void settle(QWidget& view) {
    QApplication::processEvents();
    QApplication::processEvents();
    view.repaint();
}

// Takes nanoseconds, returns milliseconds, and sorts its own copy. Needs at least one sample;
// three samples of 31, 90 and 35 ms give 35.
double median(std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2] / 1e6;
}

struct Figures {
    double build;
    double append;
};

// Both figures are wall time, and each round uses a new panel. The total stays at count + 20, so
// the panel starts one page short and the append completes it.
Figures measure(int count, int rounds) {
    std::vector<qint64> builds;
    std::vector<qint64> appends;
    for (int r = 0; r < rounds; ++r) {
        const QList<QJsonObject> orders = makeOrders(count, 1);
        QElapsedTimer clock;
        clock.start();
        OrderPanel panel(dataFor(orders, count + 20));
        panel.resize(1000, 800);
        panel.show();
        settle(panel);
        builds.push_back(clock.nsecsElapsed());
        // Built before the clock restarts, so making the orders isn't timed. The new ids start at
        // count + 1, and setData gets the whole longer list, not just the page.
        QList<QJsonObject> more = orders;
        more.append(makeOrders(20, count + 1));
        clock.restart();
        panel.setData(dataFor(more, count + 20));
        settle(panel);
        appends.push_back(clock.nsecsElapsed());
    }
    return {median(builds), median(appends)};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    const Figures empty = measure(0, 5);
    const Figures five = measure(5000, 3);
    const Figures ten = measure(10000, 3);
    // The verdict rests on the 40 ms alone; the ratio is only shown.
    bench::limitRow(QStringLiteral("orders: order panel, 5,000 orders: build and paint (vs empty "
                                   "panel)"),
                    bench::ms(five.build), bench::ms(empty.build), five.build / empty.build,
                    QStringLiteral("≤ 40 ms"), five.build <= 40.0);
    bench::infoRow(QStringLiteral("orders: order panel, 10,000 orders: build and paint (vs empty "
                                  "panel)"),
                   bench::ms(ten.build), bench::ms(empty.build), ten.build / empty.build);
    // A cost proportional to the list's length would come out near 2, so 1.5 tells it from a
    // constant one.
    bench::ratioRow(QStringLiteral("orders: order panel, a page of 20 onto 10,000 (vs onto 5,000)"),
                    bench::ms(ten.append), bench::ms(five.append), ten.append / five.append, 1.5);
    return 0;
}
