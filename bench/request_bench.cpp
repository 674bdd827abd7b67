// Cost of one _request GET on loopback against a bare QNetworkAccessManager GET that also
// opens a fresh connection each time. Prints both means and their ratio.
//
// With --callgrind (run under `valgrind --tool=callgrind --instr-atstart=no`), it counts
// the instructions of each loop separately; see bench/request_callgrind.sh.
#include "shell/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cstdio>
#include <qcoro/qcoronetworkreply.h>
#include <valgrind/callgrind.h>

using namespace yvn;
using namespace yvn::test;

namespace {

QCoro::Task<> bareGet(QUrl url) {
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    QNetworkReply* reply = client.get(request);
    co_await qCoro(reply).waitForFinished();
    const QByteArray body = reply->readAll();
    Q_UNUSED(body);
    delete reply;
}

QCoro::Task<> viaRequestLayer(HomePageState* state) {
    const QJsonValue value = co_await state->_request(QStringLiteral("/ping"));
    Q_UNUSED(value);
}

template <typename MakeTask> qint64 timeLoop(int rounds, MakeTask make) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        QCoro::waitFor(make());
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool callgrind = app.arguments().contains(QStringLiteral("--callgrind"));
    const int rounds = callgrind ? 50 : 400;

    TestPlatform platform;
    TestBackend backend;
    if (!backend.start())
        return 2;
    backend.serveHealth(16);
    backend.on("GET", "/api/ping", Reply::json(QJsonObject{{"pong", true}}));
    LaunchAddress launch(backend.baseUrl());
    HomePageState state;
    state._token = QStringLiteral("bench-token");
    while (state._booting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QUrl bare(backend.baseUrl() + QStringLiteral("/api/ping"));

    // Warm both paths, then alternate batches so that drift hits both alike.
    timeLoop(20, [&] { return bareGet(bare); });
    timeLoop(20, [&] { return viaRequestLayer(&state); });
    if (callgrind) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        timeLoop(rounds, [&] { return bareGet(bare); });
        CALLGRIND_DUMP_STATS_AT("bare");
        timeLoop(rounds, [&] { return viaRequestLayer(&state); });
        CALLGRIND_DUMP_STATS_AT("request");
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("callgrind rounds: %d\n", rounds);
        return 0;
    }
    qint64 bareNs = 0;
    qint64 requestNs = 0;
    for (int batch = 0; batch < 4; ++batch) {
        bareNs += timeLoop(rounds / 4, [&] { return bareGet(bare); });
        requestNs += timeLoop(rounds / 4, [&] { return viaRequestLayer(&state); });
    }
    const double bareUs = bareNs / 1000.0 / rounds;
    const double requestUs = requestNs / 1000.0 / rounds;
    std::printf("bare QNetworkAccessManager GET: %.1f us\n", bareUs);
    std::printf("_request GET:                   %.1f us\n", requestUs);
    std::printf("ratio _request / bare:          %.3f (goal <= 1.2)\n", requestUs / bareUs);
    return 0;
}
