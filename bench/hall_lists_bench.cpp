// Cost of the hall's long lists: building and painting the services page with 5,000
// services and the policy page with 5,000 items, and appending one further page to each,
// against the same work on an empty page of the same widgets. Prints medians and ratios.
#include "hall/policies_view.h"
#include "hall/services_view.h"
#include "shell/home_page_state.h"
#include "test_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace yvn;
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

// Lets the coalesced refresh, layout and paint of the shown widget happen.
void settle(QWidget& view) {
    QApplication::processEvents();
    QApplication::processEvents();
    view.repaint();
}

double median(std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2] / 1e6;
}

template <typename View>
double timeBuild(HomePageState& state, const std::function<void()>& fill, int rounds) {
    std::vector<qint64> samples;
    for (int r = 0; r < rounds; ++r) {
        fill();
        QElapsedTimer clock;
        clock.start();
        View view(state);
        view.resize(1000, 800);
        view.show();
        settle(view);
        samples.push_back(clock.nsecsElapsed());
    }
    return median(samples);
}

template <typename View>
double timeAppend(HomePageState& state, const std::function<void()>& fill,
                  const std::function<void()>& append, int rounds) {
    std::vector<qint64> samples;
    for (int r = 0; r < rounds; ++r) {
        fill();
        View view(state);
        view.resize(1000, 800);
        view.show();
        settle(view);
        QElapsedTimer clock;
        clock.start();
        append();
        emit state.changed();
        settle(view);
        samples.push_back(clock.nsecsElapsed());
    }
    return median(samples);
}

void report(const char* what, double big, double empty) {
    std::printf("%-44s %9.2f ms  empty %7.2f ms  ratio %6.2f\n", what, big, empty, big / empty);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    LaunchAddress launch(QStringLiteral("http://127.0.0.1:1"));
    HomePageState state;
    constexpr int kRounds = 15;
    const JsonList services = makeServices(5000, 1);
    const JsonList servicePage = makeServices(100, 5001);
    const JsonList policies = makePolicies(5000, 1);
    const JsonList policyPage = makePolicies(50, 5001);

    const double servicesBig = timeBuild<ServicesView>(
        state, [&] { state._services = services; }, kRounds);
    const double servicesEmpty = timeBuild<ServicesView>(
        state, [&] { state._services.clear(); }, kRounds);
    report("services page, 5,000 services", servicesBig, servicesEmpty);
    const double servicesMore = timeAppend<ServicesView>(
        state, [&] { state._services = services; }, [&] { state._services.append(servicePage); },
        kRounds);
    const double servicesFirst = timeAppend<ServicesView>(
        state, [&] { state._services.clear(); }, [&] { state._services.append(servicePage); },
        kRounds);
    report("services page, append 100 to 5,000", servicesMore, servicesFirst);
    state._services.clear();

    const double policiesBig = timeBuild<PoliciesView>(
        state, [&] { state._content = policies; }, kRounds);
    const double policiesEmpty = timeBuild<PoliciesView>(
        state, [&] { state._content.clear(); }, kRounds);
    report("policy page, 5,000 items", policiesBig, policiesEmpty);
    const double policiesMore = timeAppend<PoliciesView>(
        state, [&] { state._content = policies; }, [&] { state._content.append(policyPage); },
        kRounds);
    const double policiesFirst = timeAppend<PoliciesView>(
        state, [&] { state._content.clear(); }, [&] { state._content.append(policyPage); },
        kRounds);
    report("policy page, append 50 to 5,000", policiesMore, policiesFirst);
    return 0;
}
