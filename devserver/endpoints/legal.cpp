// Legal documents and the versioned privacy notice.

#include "endpoints.h"

#include "legal_documents.h"
#include "router.h"
#include "server_context.h"

#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Publishes the legal documents and the privacy notice, and records which notice version a user
// has accepted. Acceptances are rows keyed by user and version, while the current version comes
// from the server's configuration. Both /me/privacy routes work against that version, so a new one
// makes earlier acceptances stop counting without touching their rows. The client reads the notice
// first and sends its version back when accepting.
bool hasAccepted(const ServerContext& context, qint64 userId, const QString& version) {
    return context.db
        .scalar(
            QStringLiteral("SELECT 1 FROM privacy_acceptances WHERE user_id = ? AND version = ?"),
            {userId, version})
        .isValid();
}

} // namespace

void registerLegalRoutes(Router& router, ServerContext& context) {
    // Captures nothing, because the documents come from functions that need neither the store nor
    // the configuration.
    router.get(QStringLiteral("/legal/documents"), RouteOptions::open(), [](const ApiRequest&) {
        QJsonArray documents;
        for (const LegalDocument& document : legalDocuments()) {
            // Each document carries its own version and checksum, apart from the version of the
            // privacy notice.
            documents.append(QJsonObject{{QStringLiteral("id"), document.id},
                                         {QStringLiteral("title"), document.title},
                                         {QStringLiteral("body"), document.body},
                                         {QStringLiteral("status"), document.status},
                                         {QStringLiteral("version"), document.version},
                                         {QStringLiteral("sha256"), document.sha256}});
        }
        return Reply(QJsonObject{{QStringLiteral("configured"), true},
                                 {QStringLiteral("testing"), legalDocumentsInTesting()},
                                 {QStringLiteral("documents"), documents}});
    });

    // Read before registration: the version is echoed back in the registration body.
    router.get(QStringLiteral("/privacy/status"), RouteOptions::open(),
               [&context](const ApiRequest&) {
                   // The version comes from the configuration, but title and text come from
                   // functions. Changing the text without the version would leave earlier
                   // acceptances valid for the new wording.
                   return Reply(
                       QJsonObject{{QStringLiteral("configured"), true},
                                   {QStringLiteral("version"), context.config.privacyNoticeVersion},
                                   {QStringLiteral("title"), privacyNoticeTitle()},
                                   {QStringLiteral("notice"), privacyNoticeText()}});
               });

    router.get(QStringLiteral("/me/privacy"), RouteOptions::loggedIn().allowingTemporaryPassword(),
               [&context](const ApiRequest& request) {
                   // Only the current version is looked up. A user who accepted "1" while the
                   // configuration says "2" gets accepted false and a null time.
                   const QString version = context.config.privacyNoticeVersion;
                   QJsonObject answer{{QStringLiteral("configured"), true},
                                      {QStringLiteral("version"), version},
                                      {QStringLiteral("title"), privacyNoticeTitle()},
                                      {QStringLiteral("notice"), privacyNoticeText()}};
                   // One query answers both fields: an invalid variant means no row and so no
                   // acceptance, a valid one holds the time.
                   const QVariant acceptedAt = context.db.scalar(
                       QStringLiteral("SELECT accepted_at FROM privacy_acceptances"
                                      " WHERE user_id = ? AND version = ?"),
                       {request.user().userId, version});
                   answer.insert(QStringLiteral("accepted"), acceptedAt.isValid());
                   // The key is sent in both cases, as null when there is no acceptance, so a
                   // client need not test for its presence.
                   answer.insert(QStringLiteral("accepted_at"),
                                 acceptedAt.isValid() ? QJsonValue(isoTime(acceptedAt.toLongLong()))
                                                      : QJsonValue());
                   return Reply(answer);
               });

    router.post(QStringLiteral("/me/privacy/accept"),
                RouteOptions::loggedIn().allowingTemporaryPassword(),
                [&context](const ApiRequest& request) {
                    const QJsonObject body = request.jsonObject();
                    const QString version = textField(body, QStringLiteral("policy_version"),
                                                      QStringLiteral("隐私告知版本"));
                    // A body that does not confirm is refused before the version is compared, and
                    // nothing has been written at that point.
                    if (!boolField(body, QStringLiteral("acknowledge")))
                        refuse::badRequest(QStringLiteral("请勾选已阅读并接受隐私告知。"));
                    // The version sent is the one the user was shown. If the configuration has
                    // moved on since, storing it would record consent to a text that is no longer
                    // current, so the client has to load the notice again.
                    if (version != context.config.privacyNoticeVersion)
                        refuse::conflict(QStringLiteral("隐私告知已更新，请重新阅读后再确认。"));
                    const qint64 userId = request.user().userId;
                    // Accepted once per version: a repeated acceptance keeps the first time.
                    if (!hasAccepted(context, userId, version)) {
                        // Runs only when hasAccepted found no row for this user and version. The
                        // version stored equals the configured one, as tested above.
                        context.db.run(QStringLiteral("INSERT INTO privacy_acceptances(user_id,"
                                                      " version, accepted_at) VALUES(?, ?, ?)"),
                                       {userId, version, context.now()});
                    }
                    // Read back from the table and not taken from the clock, because on a repeated
                    // acceptance the row still holds the first time. The reply then agrees with
                    // what GET /me/privacy returns.
                    const qint64 acceptedAt =
                        context.db
                            .scalar(QStringLiteral("SELECT accepted_at FROM privacy_acceptances"
                                                   " WHERE user_id = ? AND version = ?"),
                                    {userId, version})
                            .toLongLong();
                    return Reply(QJsonObject{{QStringLiteral("accepted"), true},
                                             {QStringLiteral("version"), version},
                                             {QStringLiteral("accepted_at"), isoTime(acceptedAt)}});
                });
}

} // namespace yvn::dev
