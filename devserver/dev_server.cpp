/*
 * Runs a local HTTP server with a websocket path on top of one shared ServerContext that holds
 * config, database and clock offset. start() opens the database, builds auth, realtime hub and
 * router around the context, prepares the data and only then listens; stop() takes the same pieces
 * down and also cleans up after a failed start. A request outside /ws goes through handleHttp(),
 * which turns it into an ApiRequest, lets the router answer it and writes the Reply back. An
 * hourly timer removes expired rows while the server runs.
 */
#include "dev_server.h"

#include "auth.h"
#include "demo_data.h"
#include "endpoints/endpoints.h"
#include "json_answers.h"
#include "load_accounts.h"
#include "realtime_hub.h"
#include "request_size_guard.h"
#include "router.h"
#include "server_context.h"
#include "trade_demo_data.h"

#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>

// Startup and pruning messages go to lcServer; the line per request goes to lcRouter, which is
// only declared here and defined elsewhere.
Q_LOGGING_CATEGORY(lcServer, "yvn.devserver")
Q_DECLARE_LOGGING_CATEGORY(lcRouter)

namespace yvn::dev {

namespace {

// Methods outside the listed ones become "UNKNOWN", so the router and the log still get a
// non-empty name.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "UNKNOWN";
    }
}

const QString kApiPrefix = QStringLiteral("/api");
constexpr int kPruneIntervalMs = 60 * 60 * 1000;

} // namespace

// Empty settings are replaced before the config moves into the context, so config() and
// databasePath() report the values start() will use. The context outlives each start/stop cycle,
// which keeps config and clock offset across a restart.
DevServer::DevServer(DevServerConfig config, QObject* parent)
    : QObject(parent), m_context(std::make_unique<ServerContext>()) {
    if (config.databasePath.isEmpty())
        config.databasePath = defaultDatabasePath();
    if (config.govDomainSuffix.isEmpty())
        config.govDomainSuffix = defaultGovDomainSuffix();
    m_context->config = std::move(config);
    m_context->codeIssued = [this](const IssuedCode& code) {
        Q_EMIT verificationCodeIssued(code.purpose, code.identity, code.username, code.code);
    };
    m_pruneTimer.setInterval(kPruneIntervalMs);
    connect(&m_pruneTimer, &QTimer::timeout, this, &DevServer::pruneExpired);
}

DevServer::~DevServer() {
    stop();
}

const DevServerConfig& DevServer::config() const {
    return m_context->config;
}

QString DevServer::databasePath() const {
    return m_context->config.databasePath;
}

QHostAddress DevServer::address() const {
    return m_context->config.address;
}

// start() creates m_http only once the database is ready, and stop() resets it, also when
// listening fails, so the pointer doubles as the running flag.
bool DevServer::isRunning() const {
    return m_http != nullptr;
}

int DevServer::realtimeConnectionCount() const {
    return m_realtime ? m_realtime->connectionCount() : 0;
}

// Offsets add up: calls with 60 and then 30 leave the clock offset 90 seconds higher.
void DevServer::advanceClock(qint64 seconds) {
    m_context->clockOffsetSeconds += seconds;
}

// The path is matched without the /api prefix: refusePath("/orders", 503) makes /api/orders answer
// 503. Status 0 lifts the refusal, since 0 is also what the lookup in handleHttp() yields for a
// path that is not listed.
void DevServer::refusePath(const QString& path, int status) {
    if (status == 0)
        m_refusedPaths.remove(path);
    else
        m_refusedPaths.insert(path, status);
}

bool DevServer::start(QString* error) {
    // Each failure after this point leaves through here, so a half-built server is torn down and
    // start() can be called again.
    const auto fail = [this, error](const QString& message) {
        if (error)
            *error = message;
        stop();
        return false;
    };
    if (isRunning())
        return true;
    ServerContext& context = *m_context;
    const QString path = context.config.databasePath;
    QString problem;
    if (context.config.freshDatabase) {
        if (!removeDatabaseFiles(path, &problem))
            return fail(QStringLiteral("cannot remove %1: %2").arg(path, problem));
        // Only the first start of this object starts afresh; a restart keeps the data.
        context.config.freshDatabase = false;
    }
    if (!context.db.open(path, &problem))
        return fail(QStringLiteral("cannot open database %1: %2").arg(path, problem));

    // The context only borrows auth and realtime as raw pointers; the unique_ptr members own them.
    // Both are set before the router and its routes are built from the context.
    m_auth = std::make_unique<Auth>(context);
    m_realtime = std::make_unique<RealtimeHub>(context);
    context.auth = m_auth.get();
    context.realtime = m_realtime.get();
    m_router = std::make_unique<Router>(context);
    registerAllRoutes(*m_router, context);

    // Migration comes first because the later steps need the current tables. Trade demo data is
    // added only along with the basic demo data, while the load customers and review approval run
    // on every start. A pruning error is caught inside pruneExpired() and does not abort the
    // start.
    try {
        context.db.migrate();
        if (context.config.seedDemoData) {
            seedDemoData(context);
            if (context.config.seedTradeDemo)
                seedTradeDemoData(context);
        }
        seedLoadCustomers(context);
        approvePendingReviews(context);
        pruneExpired();
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot prepare database: %1").arg(QString::fromUtf8(e.what())));
    }

    m_http = std::make_unique<QHttpServer>();
    m_http->route(QStringLiteral("/ws"),
                  [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                      m_realtime->handleUpgradeRequest(request, std::move(responder));
                  });
    // Everything else goes through our own router: one place for method and path matching,
    // access rules and JSON refusals.
    m_http->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            handleHttp(request, std::move(responder));
        });
    m_realtime->attach(m_http.get());

    // The smaller limit wins: with 10 MB configured and 2 MB as the largest route cap, the
    // connection guard gets 2 MB.
    const qint64 bodyCap = qMin(context.config.maxRequestBytes, m_router->largestBodyCap());
    auto* tcp = new GuardedTcpServer(bodyCap);
    if (!tcp->listen(context.config.address, context.config.port)) {
        // The reason must be read before the delete. The socket is still ours to free here,
        // because m_http takes ownership only in bind().
        const QString reason = tcp->errorString();
        delete tcp;
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(context.config.address.toString())
                        .arg(context.config.port)
                        .arg(reason));
    }
    // Ask the socket rather than the config: with port 0 the system picks a free port, and this is
    // the real one.
    m_port = tcp->serverPort();
    m_http->bind(tcp);
    m_pruneTimer.start();
    qCInfo(lcServer).noquote() << QStringLiteral("listening on http://%1:%2, database %3")
                                      .arg(context.config.address.toString())
                                      .arg(m_port)
                                      .arg(path);
    return true;
}

// Order matters: realtime connections are closed while the hub and HTTP server still exist, and
// the HTTP server goes before the hub and router its handlers use. The context's borrowed pointers
// are cleared before their objects are destroyed, and the database closes last. The null check
// lets this run on a server that never started.
void DevServer::stop() {
    m_pruneTimer.stop();
    if (m_realtime)
        m_realtime->closeAll();
    m_http.reset();
    m_context->realtime = nullptr;
    m_context->auth = nullptr;
    m_realtime.reset();
    m_router.reset();
    m_auth.reset();
    m_context->db.close();
    m_port = 0;
}

// Called once by start(), then by the timer, whose first tick comes an hour later. With now at
// 1000000, a session expiring at 1000000 is deleted, while a code created at 913600, exactly 86400
// seconds ago, stays until the next run.
void DevServer::pruneExpired() {
    try {
        const qint64 now = m_context->now();
        m_context->db.run(QStringLiteral("DELETE FROM sessions WHERE expires_at <= ?"), {now});
        // Code rows are kept a day for the rate limits, then dropped.
        m_context->db.run(QStringLiteral("DELETE FROM verification_codes WHERE created_at < ?"),
                          {now - 24 * 3600});
    } catch (const DatabaseError& e) {
        // A failed run is only logged; the rows remain for the next tick.
        qCWarning(lcServer) << "pruning failed:" << e.what();
    }
}

void DevServer::handleHttp(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    QElapsedTimer timer;
    timer.start();
    const QUrl url = request.url();
    const QString fullPath = url.path(QUrl::FullyDecoded);

    ApiRequest apiRequest;
    apiRequest.method = methodName(request.method());
    apiRequest.headers = request.headers();
    apiRequest.body = request.body();
    apiRequest.remoteAddress = request.remoteAddress();
    // The query is passed on still encoded, so an escaped & or = inside a value is not mistaken
    // for a separator.
    apiRequest.query = parseFormQuery(url.query(QUrl::FullyEncoded).toUtf8());

    Reply reply;
    // The slash in the second test keeps /apix out, while a bare /api passes and reaches the
    // router with an empty path.
    if (fullPath == kApiPrefix || fullPath.startsWith(kApiPrefix + QLatin1Char('/'))) {
        apiRequest.path = fullPath.mid(kApiPrefix.size());
        if (const int refused = m_refusedPaths.value(apiRequest.path))
            reply =
                Reply(QJsonObject{{QStringLiteral("error"), QStringLiteral("服务暂时不可用。")}},
                      refused);
        else
            reply = m_router->dispatch(apiRequest);
    } else {
        reply = Reply(QJsonObject{{QStringLiteral("error"), QStringLiteral("请求的接口不存在。")}},
                      404);
    }
    // A raw reply carries its own content type; otherwise the body is sent as JSON. Both forbid
    // caching.
    if (reply.raw)
        responder.write(*reply.raw,
                        {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}},
                        static_cast<QHttpServerResponder::StatusCode>(reply.status));
    else
        responder.write(
            encodeBody(reply.body),
            {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
            static_cast<QHttpServerResponder::StatusCode>(reply.status));
    // Path and status only: bodies, query values and headers may carry personal data or
    // credentials and stay out of the log.
    qCInfo(lcRouter).noquote() << QStringLiteral("%1 %2 -> %3 (%4 ms)")
                                      .arg(QString::fromLatin1(apiRequest.method), fullPath)
                                      .arg(reply.status)
                                      .arg(timer.elapsed());
}

} // namespace yvn::dev
