// Idle cost of a logged-in client: the realtime channel open, a conversation open on the
// chat page and the five-second poll running, over a minute (or the seconds given as the
// first argument). Prints a row of the bench table: the process CPU time as a share of one
// core; the loopback test backend answering the poll runs in the same process and is counted
// too.
#include "bench_table.h"
#include "shell/page_frame.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    TestPlatform platform;
    TestBackend backend;
    backend.start();
    backend.serveHealth(16);
    QJsonArray messages;
    for (int id = 1; id <= 50; ++id)
        messages.append(QJsonObject{{"id", id},
                                    {"conversation_id", 7},
                                    {"sender_id", id % 2 ? 1 : 2},
                                    {"body", QStringLiteral("消息%1").arg(id)},
                                    {"created_at", "2024-05-01 10:00"}});
    backend.on("GET", "/api/conversations",
               Reply::json(QJsonArray{QJsonObject{{"id", 7}, {"peer_name", "示例机构"}}}));
    backend.on("GET", "/api/conversations/7/messages", [messages](const RecordedRequest& r) {
        return Reply::json(r.query.isEmpty() ? messages : QJsonArray{});
    });
    LaunchAddress launch(backend.baseUrl());

    HomePageState state;
    if (!QTest::qWaitFor([&] { return !state._booting; }, 10000))
        return 1;
    state._token = QStringLiteral("idle");
    state._user = QJsonObject{{"id", 1}, {"role", "customer"}};
    PageFrame frame(state);
    frame.resize(1000, 800);
    frame.show();
    state._connectRealtime();
    if (!QTest::qWaitFor([&] { return state._realtimeSocket != nullptr; }, 10000))
        return 1;
    state._startQuietly(state._openConversation(QJsonObject{{"id", 7}, {"peer_name", "示例机构"}}));
    if (!QTest::qWaitFor([&] { return state._messages.size() == 50; }, 10000))
        return 1;
    QTest::qWait(1000);

    const int before = backend.requests().size();
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The application's own loop: QTest::qWait would wake every few milliseconds itself.
    QTimer::singleShot(std::chrono::seconds(seconds), &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double share = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
    const int served = int(backend.requests().size()) - before;
    printRow(QStringLiteral("idle processor time over %1 s, logged in, conversation open, poll "
                            "running (%2 requests; the test backend in the same process counts)")
                 .arg(seconds)
                 .arg(served),
             percent(share), QStringLiteral("—"), QStringLiteral("—"),
             QStringLiteral("≤ 0.2 % of one core"), share <= 0.2);
    return 0;
}
