// What every user manages about their own account: logged-in devices, blocked users,
// requests about personal data, the reports they filed with their appeals, and deactivation.
// Every route acts on the caller's own records only; an id of someone else's record reads
// as unknown, so that its existence does not leak.

#include "endpoints.h"

#include "auth.h"
#include "password_hash.h"
#include "router.h"
#include "server_context.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Counted in Unicode code points by requiredNote(), whose refusal text spells out the number 2000
// as well, so the two must be changed together.
constexpr int kMaxNoteLength = 2000;

// The request types filePrivacyRequest() accepts. The comparison is exact and case-sensitive, and
// the value goes into the table unchanged, so "Access" is refused.
const QStringList kPrivacyRequestTypes = {QStringLiteral("access"), QStringLiteral("correction"),
                                          QStringLiteral("erasure"), QStringLiteral("closure")};

// A required written note: trimmed, not empty, at most 2000 characters as a user counts them.
QString requiredNote(const QJsonObject& body) {
    const QString note = textField(body, QStringLiteral("note"), QStringLiteral("说明")).trimmed();
    if (note.isEmpty())
        refuse::badRequest(QStringLiteral("请填写说明。"));
    // toUcs4() makes one element per code point, whereas QString::size() counts UTF-16 units. A
    // note of 2000 emoji outside the basic plane has size() 4000 but still passes here.
    if (note.toUcs4().size() > kMaxNoteLength)
        refuse::badRequest(QStringLiteral("说明不能超过 2000 字。"));
    return note;
}

// Turns SQL NULL into JSON null, so the client can tell "has not happened" from a time. The test
// is for NULL and not for zero: a stored 0 is still formatted as a time.
QJsonValue optionalTime(const QVariant& value) {
    return value.isNull() ? QJsonValue() : QJsonValue(isoTime(value.toLongLong()));
}

// Sessions that have run out are filtered by the server's clock even if their rows still exist;
// one that expires exactly now is already left out. The id breaks ties between equal last_seen_at
// values, which keeps the order stable.
Reply listSessions(ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, device_name, expires_at FROM sessions"
                       " WHERE user_id = ? AND expires_at > ? ORDER BY last_seen_at DESC, id DESC"),
        {caller.userId, context.now()});
    QJsonArray sessions;
    while (query.next()) {
        // Compared below with the session that made this request, so exactly the caller's own
        // device is marked as current.
        const qint64 id = query.value(0).toLongLong();
        sessions.append(
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("device_name"), query.value(1).toString()},
                        {QStringLiteral("current"), id == caller.sessionId},
                        {QStringLiteral("expires_at"), isoTime(query.value(2).toLongLong())}});
    }
    return Reply(sessions);
}

// The caller may also end the session this request came with, as nothing here compares the id with
// caller.sessionId. The same text serves for an unusable id and for a session of another user, so
// the two read alike.
Reply endSession(ServerContext& context, const ApiRequest& request) {
    const QString missing = QStringLiteral("该登录设备不存在或已退出。");
    const qint64 id = request.idParam(QStringLiteral("id"), missing);
    // The ownership test has to come before the call to endSession() below, which gets the bare
    // session id and no user to check it against.
    const bool own =
        context.db
            .scalar(QStringLiteral("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?"),
                    {id, request.user().userId})
            .isValid();
    if (!own)
        refuse::notFound(missing);
    context.auth->endSession(id);
    return okReply();
}

// The names come from the users table at the time of the request, so a renamed user shows under
// the new name. Latest blocks come first, with the blocked user's id as tie-breaker.
Reply listBlocks(ServerContext& context, const ApiRequest& request) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT b.blocked_user_id, u.display_name, u.username FROM blocks b"
                       " JOIN users u ON u.id = b.blocked_user_id"
                       " WHERE b.blocker_id = ? ORDER BY b.created_at DESC, b.blocked_user_id"),
        {request.user().userId});
    QJsonArray blocks;
    while (query.next()) {
        blocks.append(QJsonObject{{QStringLiteral("blocked_user_id"), query.value(0).toLongLong()},
                                  {QStringLiteral("display_name"), query.value(1).toString()},
                                  {QStringLiteral("username"), query.value(2).toString()}});
    }
    return Reply(blocks);
}

// Removes the block in one direction only: if the other user has blocked the caller too, that row
// stays. The row is looked up first so that a repeated release is answered with "not found" and
// not with a success that changed nothing.
Reply releaseBlock(ServerContext& context, const ApiRequest& request) {
    const QString missing = QStringLiteral("没有屏蔽该用户。");
    const qint64 blocked = request.idParam(QStringLiteral("blocked_user_id"), missing);
    const qint64 blocker = request.user().userId;
    const bool found =
        context.db
            .scalar(
                QStringLiteral("SELECT 1 FROM blocks WHERE blocker_id = ? AND blocked_user_id = ?"),
                {blocker, blocked})
            .isValid();
    if (!found)
        refuse::notFound(missing);
    context.db.run(
        QStringLiteral("DELETE FROM blocks WHERE blocker_id = ? AND blocked_user_id = ?"),
        {blocker, blocked});
    return okReply();
}

// Reads columns by position, so the query must select them in the order of kPrivacyRequestSelect
// (id, request_type, status, note, details) and must already stand on a row.
QJsonObject privacyRequestRecord(QSqlQuery& query) {
    // Until the operator writes an answer, the row shows what the user asked.
    QString details = query.value(4).toString();
    if (details.isEmpty())
        details = query.value(3).toString();
    return QJsonObject{{QStringLiteral("id"), query.value(0).toLongLong()},
                       {QStringLiteral("request_type"), query.value(1).toString()},
                       {QStringLiteral("status"), query.value(2).toString()},
                       {QStringLiteral("details"), details}};
}

// Ends in a space after the WHERE condition so that callers can append either "ORDER BY ..." or
// "AND ...". A change to the column order must be matched in privacyRequestRecord().
const QString kPrivacyRequestSelect = QStringLiteral(
    "SELECT id, request_type, status, note, details FROM privacy_requests WHERE user_id = ? ");

Reply listPrivacyRequests(ServerContext& context, const ApiRequest& request) {
    QSqlQuery query = context.db.run(kPrivacyRequestSelect + QStringLiteral("ORDER BY id DESC"),
                                     {request.user().userId});
    QJsonArray items;
    while (query.next())
        items.append(privacyRequestRecord(query));
    return Reply(QJsonObject{{QStringLiteral("items"), items}});
}

// Stores the request and then reads the row back through the same select the list uses, so the
// answer has the shape of a list entry. The status is not part of the INSERT, so its value is
// known only from the table.
Reply filePrivacyRequest(ServerContext& context, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString type =
        textField(body, QStringLiteral("request_type"), QStringLiteral("申请类型"));
    if (!kPrivacyRequestTypes.contains(type))
        refuse::badRequest(QStringLiteral("不支持该申请类型。"));
    const QString note = requiredNote(body);
    const qint64 now = context.now();
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO privacy_requests(user_id, request_type, note, created_at,"
                       " updated_at) VALUES(?, ?, ?, ?, ?)"),
        {request.user().userId, type, note, now, now});
    QSqlQuery query = context.db.run(kPrivacyRequestSelect + QStringLiteral("AND id = ?"),
                                     {request.user().userId, id});
    // A fresh QSqlQuery stands before its first row; without this step the record would be built
    // from invalid values.
    query.next();
    return Reply(privacyRequestRecord(query), 201);
}

Reply listReports(ServerContext& context, const ApiRequest& request) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, status, description, review_note, appealed_at FROM reports"
                       " WHERE reporter_id = ? ORDER BY id DESC"),
        {request.user().userId});
    QJsonArray reports;
    while (query.next()) {
        // Both SQL NULL and an empty text give an empty string here and are sent as JSON null, so
        // the client has one case for "no answer yet".
        const QString reviewNote = query.value(3).toString();
        reports.append(QJsonObject{
            {QStringLiteral("id"), query.value(0).toLongLong()},
            {QStringLiteral("status"), query.value(1).toString()},
            {QStringLiteral("description"), query.value(2).toString()},
            {QStringLiteral("review_note"), reviewNote.isEmpty() ? QJsonValue() : reviewNote},
            {QStringLiteral("appealed_at"), optionalTime(query.value(4))}});
    }
    return Reply(reports);
}

// Allows one appeal per report, and only once it is closed. With status "closed" and appealed_at
// NULL both flags below are false and the appeal goes through; the update then sets both columns,
// so a second attempt ends in the conflict.
Reply appealReport(ServerContext& context, const ApiRequest& request) {
    const QString missing = QStringLiteral("投诉记录不存在。");
    const qint64 id = request.idParam(QStringLiteral("id"), missing);
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT status, appealed_at FROM reports WHERE id = ? AND reporter_id = ?"),
        {id, request.user().userId});
    if (!query.next())
        refuse::notFound(missing);
    const bool open = query.value(0).toString() != QLatin1String("closed");
    const bool appealed = !query.value(1).isNull();
    // Both values are copied out above, because finish() drops the result. It releases the read on
    // reports before the UPDATE of the same table.
    query.finish();
    if (open || appealed)
        refuse::conflict(QStringLiteral("只有已答复且未申诉过的投诉可以申诉。"));
    // Read after the state check, so a report that cannot be appealed is answered with the
    // conflict even when the note is missing or too long.
    const QString note = requiredNote(request.jsonObject());
    const qint64 now = context.now();
    // The id alone is enough in the WHERE clause because the select above has matched the report
    // to the caller.
    context.db.run(QStringLiteral("UPDATE reports SET status = 'appealed', appeal_note = ?,"
                                  " appealed_at = ?, updated_at = ? WHERE id = ?"),
                   {note, now, now, id});
    return okReply();
}

// Asks for the password again although the caller is logged in. Wrong entries are counted under
// the same username as in login() and changePassword(), so this route gives no extra attempts.
Reply deactivate(ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const QString password =
        textField(request.jsonObject(), QStringLiteral("password"), QStringLiteral("密码"));
    context.auth->checkPasswordThrottle(caller.username);
    const QString storedHash =
        context.db
            .scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {caller.userId})
            .toString();
    // 403, not 401: a typing mistake must not end the session the user is still in.
    if (password.isEmpty() || !PasswordHash::verify(password, storedHash)) {
        context.auth->notePasswordFailure(caller.username);
        refuse::forbidden(QStringLiteral("密码不正确，账号未停用。"));
    }
    context.auth->clearPasswordFailures(caller.username);

    // Staff rows are not set inactive. They are shut out because login() also looks at the owner's
    // active flag, and their running sessions are ended below.
    QList<qint64> staff;
    if (caller.isInstitutionOwner()) {
        QSqlQuery query = context.db.run(
            QStringLiteral("SELECT id FROM users WHERE institution_owner_id = ?"), {caller.userId});
        while (query.next())
            staff.append(query.value(0).toLongLong());
    }
    // The flag is committed before any session is ended, so someone logged out here cannot log
    // straight back in against an account that is still active.
    Database::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE users SET active = 0, updated_at = ? WHERE id = ?"),
                   {context.now(), caller.userId});
    transaction.commit();
    // Staff act for the institution, so they leave with it.
    for (qint64 member : staff)
        context.auth->endUserSessions(member);
    // No session id is passed to be kept, unlike in changePassword(): the caller's own session
    // goes too.
    context.auth->endUserSessions(caller.userId);
    return okReply();
}

} // namespace

// The handlers call request.user(), so each route demands a login. None adds
// allowingTemporaryPassword(), in contrast to /me, /logout and /change-password in the account
// routes.
void registerAccountManagementRoutes(Router& router, ServerContext&) {
    router.get(QStringLiteral("/sessions"), RouteOptions::loggedIn(), listSessions);
    router.del(QStringLiteral("/sessions/{id}"), RouteOptions::loggedIn(), endSession);
    router.get(QStringLiteral("/blocks"), RouteOptions::loggedIn(), listBlocks);
    router.del(QStringLiteral("/blocks/{blocked_user_id}"), RouteOptions::loggedIn(), releaseBlock);
    router.get(QStringLiteral("/me/privacy-requests"), RouteOptions::loggedIn(),
               listPrivacyRequests);
    router.post(QStringLiteral("/me/privacy-requests"), RouteOptions::loggedIn(),
                filePrivacyRequest);
    router.get(QStringLiteral("/reports"), RouteOptions::loggedIn(), listReports);
    router.post(QStringLiteral("/reports/{id}/appeal"), RouteOptions::loggedIn(), appealReport);
    router.post(QStringLiteral("/me/deactivate"), RouteOptions::loggedIn(), deactivate);
}

} // namespace yvn::dev
