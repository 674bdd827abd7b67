// GET /health and GET /app/version.

#include "endpoints.h"

#include "router.h"
#include "schema.h"
#include "server_context.h"

#include <QFile>

namespace yvn::dev {

// Registers three GET routes that work without a login: a probe that runs a trivial query against
// the store, a version check that compares the caller's build with the configured release, and a
// download that returns the installer's bytes. The version and download routes read the same
// release settings from the context on each request. The lambdas hold the context by reference, so
// it has to outlive the router. Code after a refuse:: call counts on that call not returning.
void registerAppInfoRoutes(Router& router, ServerContext& context) {
    router.get(QStringLiteral("/health"), RouteOptions::open(), [&context](const ApiRequest&) {
        // A failing store makes the server unusable; say so instead of "ok".
        bool storeUsable = true;
        try {
            // The value is thrown away; the query runs for its exception alone. Just DatabaseError
            // is turned into a false flag, and other exceptions pass on to the caller.
            context.db.scalar(QStringLiteral("SELECT 1"));
        } catch (const DatabaseError&) {
            storeUsable = false;
        }
        // No separate status is set when the store fails, so a probe has to read the "ok" field of
        // the body.
        return Reply(QJsonObject{{QStringLiteral("ok"), storeUsable},
                                 {QStringLiteral("schema_version"), kContractSchemaVersion},
                                 {QStringLiteral("service"), QStringLiteral("yorvane_devserver")}});
    });

    // The tile calls this with the session token; guests may ask too.
    router.get(QStringLiteral("/app/version"), RouteOptions::guestOrUser(),
               [&context](const ApiRequest& request) {
                   const QString platform =
                       request.queryValue(QStringLiteral("platform")).trimmed();
                   bool ok = true;
                   // Without a build_number the caller counts as build 0, so a published build
                   // above 0 is offered to it.
                   const QString buildText =
                       request.queryValue(QStringLiteral("build_number"), QStringLiteral("0"));
                   // toLongLong gives 0 for text that is no number or overflows, so "abc" would
                   // pass as build 0 if the flag were not tested. "-1" parses and is refused by
                   // the range test.
                   const qint64 build = buildText.trimmed().toLongLong(&ok);
                   if (!ok || build < 0)
                       refuse::badRequest(QStringLiteral("版本号参数无效。"));

                   const AppRelease& release = context.config.appRelease;
                   QJsonObject answer;
                   // Only Windows builds are published for this client.
                   if (!release.isPublished() || platform != QLatin1String("windows")) {
                       answer.insert(QStringLiteral("available"), false);
                       // An empty QJsonValue is written as null, so the key is there in both kinds
                       // of answer. The platform is compared exactly: "Windows" with a capital
                       // letter ends up here too.
                       answer.insert(QStringLiteral("latest"), QJsonValue());
                       if (release.isPublished())
                           answer.insert(QStringLiteral("message"),
                                         QStringLiteral("该平台暂无可用版本。"));
                       return Reply(answer);
                   }
                   QJsonObject latest{{QStringLiteral("version"), release.version},
                                      {QStringLiteral("build_number"), release.buildNumber},
                                      {QStringLiteral("platform"), QStringLiteral("windows")},
                                      {QStringLiteral("notes"), release.notes},
                                      {QStringLiteral("download_url"), release.downloadUrl}};
                   // Without a configured checksum the key is left out instead of being sent
                   // empty.
                   if (!release.sha256.isEmpty())
                       latest.insert(QStringLiteral("sha256"), release.sha256);
                   // The comparison is strict: with release 42, build 41 gets true while 42 and 43
                   // get false. The release details are sent in each of these cases.
                   answer.insert(QStringLiteral("available"), build < release.buildNumber);
                   answer.insert(QStringLiteral("latest"), latest);
                   return Reply(answer);
               });

    // The published installer itself, when the server was given one to hand out.
    router.get(QStringLiteral("/app/download"), RouteOptions::open(),
               [&context](const ApiRequest&) {
                   const QString path = context.config.appRelease.downloadFile;
                   QFile file(path);
                   if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
                       refuse::notFound(QStringLiteral("安装包暂不可下载。"));
                   Reply reply;
                   // The whole installer is read into memory for each download, so its size counts
                   // once per request being answered.
                   reply.raw = file.readAll();
                   reply.contentType = "application/octet-stream";
                   return reply;
               });
}

} // namespace yvn::dev
