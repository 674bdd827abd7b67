// Cost of the hall's long lists: building and painting the services page and the policy
// page with 5,000 and 10,000 entries against an empty page of the same widgets, and
// appending one further page to 10,000 entries against appending it to 5,000 (appending
// must not grow with the list). Prints rows of the bench table: medians of 25 rounds of the
// UI thread's processor time.
#include "bench_table.h"
#include "bench_timing.h"
#include "hall/policies_view.h"
#include "hall/services_view.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

JsonList makeServices(int count, int firstId) {
    JsonList services;
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        const QString provider = QStringLiteral("inst%1").arg(id / 2); // two per institution
        services.append(
            QJsonObject{{"id", id},
                        {"title", QStringLiteral("代理记账服务%1").arg(id)},
                        {"category", i % 3 ? "代理记账" : "税务咨询"},
                        {"description", "小规模纳税人月度记账报税"},
                        {"provider_username", provider},
                        {"provider_name", provider + QStringLiteral("财税服务有限公司")},
                        {"service_regions", QJsonArray{"杭州", "宁波"}}});
    }
    return services;
}

JsonList makePolicies(int count, int firstId) {
    JsonList items;
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        items.append(QJsonObject{
            {"id", id},
            {"title", QStringLiteral("关于开展%1年度高新技术企业认定申报工作的通知").arg(id)},
            {"category", "项目申报"},
            {"region", "杭州"},
            {"source_name", "杭州市科学技术局"},
            {"published_at", "2024-05-01T08:00:00"}});
    }
    return items;
}

constexpr int kRounds = 25;

template <typename View> double timeBuild(HomePageState& state, const std::function<void()>& fill) {
    return medianMs(kRounds, [&] {
        fill();
        const qint64 start = threadCpuNs();
        View view(state);
        view.resize(1000, 800);
        view.show();
        settle(view);
        return threadCpuNs() - start;
    });
}

template <typename View>
double timeAppend(HomePageState& state, const std::function<void()>& fill,
                  const std::function<void()>& append) {
    return medianMs(kRounds, [&] {
        fill();
        View view(state);
        view.resize(1000, 800);
        view.show();
        settle(view);
        const qint64 start = threadCpuNs();
        append();
        emit state.changed();
        settle(view);
        return threadCpuNs() - start;
    });
}

// The three rows of one list: `field` is the state's list the view shows, `make(count,
// firstId)` builds entries and `pageSize` is what one further page of the list holds.
template <typename View>
void benchList(const QString& name, HomePageState& state, JsonList& field,
               JsonList (*make)(int, int), int pageSize) {
    const JsonList five = make(5000, 1);
    const JsonList ten = make(10000, 1);
    const JsonList page = make(pageSize, 10001);
    const auto build = [&](const JsonList& list) {
        return timeBuild<View>(state, [&] { field = list; });
    };
    const auto append = [&](const JsonList& list) {
        return timeAppend<View>(
            state, [&] { field = list; }, [&] { field.append(page); });
    };
    const double empty = build({});
    const double atFive = build(five);
    const double atTen = build(ten);
    const double moreFive = append(five);
    const double moreTen = append(ten);
    field.clear();
    limitRow(QStringLiteral("%1, 5,000 entries: build and paint (vs empty page)").arg(name),
             ms(atFive), ms(empty), atFive / empty, QStringLiteral("≤ 40 ms"), atFive <= 40);
    infoRow(QStringLiteral("%1, 10,000 entries: build and paint (vs empty page)").arg(name),
            ms(atTen), ms(empty), atTen / empty);
    ratioRow(QStringLiteral("%1, append %2 to 10,000 (vs append to 5,000)").arg(name).arg(pageSize),
             ms(moreTen), ms(moreFive), moreTen / moreFive, 1.5);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
    HomePageState state;
    benchList<ServicesView>(QStringLiteral("hall: services page"), state, state._services,
                            makeServices, 100);
    benchList<PoliciesView>(QStringLiteral("hall: policy page"), state, state._content,
                            makePolicies, 50);
    return 0;
}
