// Cost of one _request GET on loopback against a bare QNetworkAccessManager GET that also
// opens a fresh connection each time; and the fixed cost of that fresh client per call
// against one long-lived client that keeps nothing between calls (no cookies, every
// connection closed and the reply aborted at the end), on a server that keeps connections
// alive, with the number of connections each opened. Prints rows of the bench table:
// processor time per call, medians of 20 alternating batches.
//
// With --callgrind (run under `valgrind --tool=callgrind --instr-atstart=no`), it counts
// the instructions of each loop separately; see bench/request_callgrind.sh.
#include "bench_table.h"
#include "bench_timing.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcoronetworkreply.h>
#include <utility>
#include <valgrind/callgrind.h>
#include <vector>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

// Answers every GET with a small JSON body and keeps the connection open, as a production
// server does; counts the connections it accepted.
class KeepAliveServer : public QTcpServer {
public:
    KeepAliveServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    static const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: "
                                                     "application/json\r\nContent-Length: "
                                                     "13\r\n\r\n{\"pong\":true}";
                    QByteArray buffer =
                        socket->property("buffer").toByteArray() + socket->readAll();
                    for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
                        buffer.remove(0, end + 4);
                        socket->write(answer);
                    }
                    socket->setProperty("buffer", buffer);
                });
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/ping").arg(serverPort()));
    }
    int connections = 0;
};

// The same call with one client kept for the program's life: nothing is carried from one
// call to the next (no cookie is sent or stored, the reply is aborted, every connection is
// closed), which is the rule a fresh client per call keeps by construction.
QCoro::Task<> longLivedGet(QNetworkAccessManager* client, QUrl url) {
    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = client->get(request);
    co_await qCoro(reply).waitForFinished();
    const QByteArray body = reply->readAll();
    Q_UNUSED(body);
    reply->abort();
    delete reply;
    client->clearConnectionCache();
}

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

// Processor time of `rounds` calls, in nanoseconds: all threads, so the client's network
// thread counts, and the loopback server's share is the same for both kinds of call.
template <typename MakeTask> qint64 timeLoop(int rounds, MakeTask make) {
    const qint64 start = processCpuNs();
    for (int i = 0; i < rounds; ++i)
        QCoro::waitFor(make());
    return processCpuNs() - start;
}

// Per-call processor time of two kinds of call in alternating batches, so that drift hits
// both alike: the medians over the batches, in microseconds.
template <typename First, typename Second>
std::pair<double, double> compare(int rounds, First first, Second second) {
    constexpr int kBatches = 20;
    const int calls = std::max(1, rounds / kBatches);
    std::vector<double> a, b;
    for (int batch = 0; batch < kBatches; ++batch) {
        a.push_back(timeLoop(calls, first) / 1000.0 / calls);
        b.push_back(timeLoop(calls, second) / 1000.0 / calls);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[kBatches / 2], b[kBatches / 2]};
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
    const auto [bareUs, requestUs] = compare(
        rounds, [&] { return bareGet(bare); }, [&] { return viaRequestLayer(&state); });
    ratioRow(QStringLiteral("one backend call through `_request` (vs a bare call, fresh client "
                            "each), processor time"),
             us(requestUs), us(bareUs), requestUs / bareUs, 1.2);

    // The client's fixed cost, on a server that would keep connections alive.
    KeepAliveServer server;
    QNetworkAccessManager kept;
    const auto fresh = [&] { return bareGet(server.url()); };
    const auto longLived = [&] { return longLivedGet(&kept, server.url()); };
    timeLoop(20, fresh);
    timeLoop(20, longLived);
    const auto [freshUs, keptUs] = compare(rounds, fresh, longLived);
    infoRow(QStringLiteral("one call, one long-lived client closing its connections after each "
                           "call (vs a fresh client per call), processor time"),
            us(keptUs), us(freshUs), keptUs / freshUs);
    // Each call must have opened a connection of its own: none is reused.
    int before = server.connections;
    timeLoop(100, fresh);
    const int freshConnections = server.connections - before;
    before = server.connections;
    timeLoop(100, longLived);
    const int keptConnections = server.connections - before;
    printRow(QStringLiteral("connections opened by 100 such calls (vs a fresh client per call)"),
             QString::number(keptConnections), QString::number(freshConnections),
             times(double(keptConnections) / freshConnections), QStringLiteral("one per call"),
             keptConnections == 100 && freshConnections == 100);
    return 0;
}
