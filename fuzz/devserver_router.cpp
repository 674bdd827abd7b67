// The development backend's request handling without a socket: a fuzzed request line, headers
// and body go through the same reading as a live request (path below "/api", form query) into
// the router, with every route of the server registered over the demo database.
#include "auth.h"
#include "database.h"
#include "demo_data.h"
#include "endpoints/endpoints.h"
#include "fuzz_check.h"
#include "realtime_hub.h"
#include "router.h"
#include "server_context.h"
#include "trade_demo_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>

using namespace yvn::dev;

namespace {

// Inputs that change the database (a message sent, an account closed, a session ended) would
// pile up and slowly change what later inputs meet; after this many inputs a changed database
// is put back as it was after seeding, which also brings the fuzzer's sessions back.
constexpr int kRestoreAfterInputs = 500;

struct Backend {
    QTemporaryDir folder;
    QString pristine;
    ServerContext context;
    std::unique_ptr<Auth> auth;
    std::unique_ptr<RealtimeHub> realtime;
    std::unique_ptr<Router> router;
    // "@CUSTOMER" (or "@TOKEN"), "@OWNER", "@STAFF" and "@ADMIN" in a header stand for a live
    // session of that demo account, so that the routes behind a login and a role are reached.
    QList<QPair<QByteArray, QByteArray>> tokens;
    int inputsSinceRestore = 0;
};

Backend* backend = nullptr;

void openDatabase() {
    QString problem;
    if (!backend->context.db.open(backend->context.config.databasePath, &problem))
        qFatal("cannot open the database: %s", qPrintable(problem));
    // A throwaway file: nothing needs to survive a power cut.
    backend->context.db.run(QStringLiteral("PRAGMA synchronous = OFF"));
}

void restoreDatabase() {
    Database& db = backend->context.db;
    db.close();
    QString problem;
    if (!removeDatabaseFiles(backend->context.config.databasePath, &problem) ||
        !QFile::copy(backend->pristine, backend->context.config.databasePath))
        qFatal("cannot restore the database: %s", qPrintable(problem));
    openDatabase();
}

QByteArray sessionFor(const QString& username) {
    const qint64 id =
        backend->context.db
            .scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username})
            .toLongLong();
    if (id <= 0)
        qFatal("no demo account %s", qPrintable(username));
    return backend->auth->createSession(id, QStringLiteral("fuzz"), false).token.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    // Each refusal and request would be logged; the run is about crashes, not the log.
    QLoggingCategory::setFilterRules(QStringLiteral("yvn.*=false\nqt.*=false"));
    backend = new Backend;
    // libFuzzer ends with exit(), past the destructors of what is still alive: take the
    // database folder away on the way out.
    std::atexit([] { backend->folder.remove(); });
    ServerContext& context = backend->context;
    context.config.databasePath = backend->folder.filePath(QStringLiteral("fuzz.sqlite"));
    backend->pristine = backend->folder.filePath(QStringLiteral("seeded.sqlite"));
    context.config.passwordIterations = 1000;
    context.config.govDomainSuffix = QStringLiteral(".gov.cn");
    openDatabase();
    backend->auth = std::make_unique<Auth>(context);
    backend->realtime = std::make_unique<RealtimeHub>(context);
    context.auth = backend->auth.get();
    context.realtime = backend->realtime.get();
    backend->router = std::make_unique<Router>(context);
    registerAllRoutes(*backend->router, context);
    context.db.migrate();
    seedDemoData(context);
    seedTradeDemoData(context);
    backend->tokens = {{"@CUSTOMER", sessionFor(DemoAccounts::kCustomer)},
                       {"@OWNER", sessionFor(DemoAccounts::kInstitution)},
                       {"@STAFF", sessionFor(DemoAccounts::kStaff)},
                       {"@ADMIN", sessionFor(DemoAccounts::kAdmin)}};
    backend->tokens.append({"@TOKEN", backend->tokens.first().second});
    // The seeded file, whole (no write-ahead log beside it), is what each restore copies.
    context.db.close();
    if (!QFile::copy(context.config.databasePath, backend->pristine))
        qFatal("cannot keep the seeded database");
    openDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (++backend->inputsSinceRestore >= kRestoreAfterInputs) {
        backend->inputsSinceRestore = 0;
        if (backend->context.db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong() > 0)
            restoreDatabase();
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // "METHOD target\nName: value\n...\n\nbody"
    const qsizetype headEnd = bytes.indexOf("\n\n");
    const QByteArray head = headEnd < 0 ? bytes : bytes.left(headEnd);
    const QByteArray body = headEnd < 0 ? QByteArray() : bytes.mid(headEnd + 2);
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0);
    const qsizetype space = requestLine.indexOf(' ');
    if (space <= 0)
        return 0;

    ApiRequest request;
    request.method = requestLine.left(space);
    request.body = body;
    request.remoteAddress = QHostAddress(QHostAddress::LocalHost);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (value.contains('@')) {
            for (const auto& [name, token] : std::as_const(backend->tokens))
                value.replace(name, token);
        }
        request.headers.append({lines[i].left(colon).trimmed(), value});
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:8000") +
                   QString::fromUtf8(requestLine.mid(space + 1)));
    const QString fullPath = url.path(QUrl::FullyDecoded);
    request.query = parseFormQuery(url.query(QUrl::FullyEncoded).toUtf8());
    if (fullPath != QLatin1String("/api") && !fullPath.startsWith(QLatin1String("/api/")))
        return 0;
    request.path = fullPath.mid(4);

    const Reply reply = backend->router->dispatch(request);
    // Every answer is a JSON refusal or result (or a file) with a real HTTP status; a fault
    // inside a handler is a 500 that says nothing of the request.
    YVN_FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
    if (!reply.raw)
        YVN_FUZZ_CHECK(reply.body.isObject() || reply.body.isArray());
    if (reply.status >= 400)
        YVN_FUZZ_CHECK(reply.body.toObject().value(QStringLiteral("error")).isString());
    return 0;
}
