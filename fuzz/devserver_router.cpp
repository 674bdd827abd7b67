// The development backend's request handling without a socket: a fuzzed request line, headers
// and body go through the same reading as a live request (path below "/api", form query) into
// the router, with every route of the server registered over a fresh demo database.
#include "auth.h"
#include "database.h"
#include "demo_data.h"
#include "endpoints/endpoints.h"
#include "fuzz_check.h"
#include "realtime_hub.h"
#include "router.h"
#include "server_context.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

using namespace yvn::dev;

namespace {

struct Backend {
    QTemporaryDir folder;
    ServerContext context;
    std::unique_ptr<Auth> auth;
    std::unique_ptr<RealtimeHub> realtime;
    std::unique_ptr<Router> router;
    QString token;
};

Backend* backend = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    // Each refusal and request would be logged; the run is about crashes, not the log.
    QLoggingCategory::setFilterRules(QStringLiteral("yvn.*=false\nqt.*=false"));
    backend = new Backend;
    ServerContext& context = backend->context;
    context.config.databasePath = backend->folder.filePath(QStringLiteral("fuzz.sqlite"));
    context.config.passwordIterations = 1000;
    context.config.govDomainSuffix = QStringLiteral(".gov.cn");
    QString problem;
    if (!context.db.open(context.config.databasePath, &problem))
        qFatal("cannot open the database: %s", qPrintable(problem));
    backend->auth = std::make_unique<Auth>(context);
    backend->realtime = std::make_unique<RealtimeHub>(context);
    context.auth = backend->auth.get();
    context.realtime = backend->realtime.get();
    backend->router = std::make_unique<Router>(context);
    Router& router = *backend->router;
    registerAppInfoRoutes(router, context);
    registerLegalRoutes(router, context);
    registerAccountRoutes(router, context);
    registerServiceRoutes(router, context);
    registerContentRoutes(router, context);
    registerLocationRoutes(router, context);
    registerReminderRoutes(router, context);
    registerConversationRoutes(router, context);
    registerMessageRoutes(router, context);
    registerChatModerationRoutes(router, context);
    registerAttachmentRoutes(router, context);
    context.db.migrate();
    seedDemoData(context);
    // "@TOKEN" in a header stands for a live session of the first demo account, so that the
    // routes behind a login are reached too.
    backend->token = backend->auth->createSession(1, QStringLiteral("fuzz"), false).token;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
        value.replace("@TOKEN", backend->token.toUtf8());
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
    // Every answer is a JSON refusal or result with a real HTTP status; a fault inside a
    // handler is a 500 that says nothing of the request.
    YVN_FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
    YVN_FUZZ_CHECK(reply.body.isObject() || reply.body.isArray());
    if (reply.status >= 400)
        YVN_FUZZ_CHECK(reply.body.toObject().value(QStringLiteral("error")).isString());
    return 0;
}
