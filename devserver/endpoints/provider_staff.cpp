// The institution's staff accounts: list, add, reset the temporary password, disable and
// enable. Only the owner manages them, and only its own.

#include "endpoints.h"

#include "account_rules.h"
#include "provider_access.h"
#include "router.h"
#include "server_context.h"

#include <QLoggingCategory>
#include <QSqlQuery>

// Lets an institution owner run the accounts of the staff. A staff member is a row in users with
// the role 'provider' whose institution_owner_id names the owner, and that column decides who may
// see or change the row. Listing and adding check the owner role directly, while changes to one
// member go through ownStaff, which also checks that the member belongs to the caller. Adding and
// resetting set a temporary password that is flagged for change. Answers about one member are read
// back from the table after the write.
Q_LOGGING_CATEGORY(lcStaff, "yvn.devserver.staff")

namespace yvn::dev {

namespace {

// The refusal in addStaff spells out this number, so the two have to change together.
constexpr int kMaxDisplayName = 100;
const QString kUnknownStaff = QStringLiteral("客服人员不存在。");

// Reads by position and so depends on the column order in kStaffColumns.
QJsonObject staffRecord(const QSqlQuery& query) {
    // `active` is a number: the staff list reads 1 as enabled and anything else as disabled.
    return QJsonObject{{QStringLiteral("id"), query.value(0).toLongLong()},
                       {QStringLiteral("username"), query.value(1).toString()},
                       {QStringLiteral("display_name"), query.value(2).toString()},
                       {QStringLiteral("active"), query.value(3).toInt() != 0 ? 1 : 0},
                       {QStringLiteral("must_change_password"), query.value(4).toInt() != 0},
                       {QStringLiteral("created_at"), isoTime(query.value(5).toLongLong())}};
}

// Stops before the condition, so each caller must append its own WHERE; without one it would
// select all accounts. The password hash is left out on purpose of the records built from it.
const QString kStaffColumns = QStringLiteral(
    "SELECT id, username, display_name, active, must_change_password, created_at FROM users");

Reply listStaff(const ServerContext& context, const ApiRequest& request) {
    requireInstitutionOwner(request.user());
    QJsonArray items;
    // Disabled members are listed too, or the owner could not find them to enable them again. The
    // owner's own account is not matched by this condition.
    QSqlQuery query = context.db.run(kStaffColumns + QStringLiteral(" WHERE institution_owner_id"
                                                                    " = ? ORDER BY id"),
                                     {request.user().userId});
    while (query.next())
        items.append(staffRecord(query));
    return Reply(QJsonObject{{QStringLiteral("items"), items}});
}

// The staff member `{id}` of the calling owner; another owner's staff read as unknown.
qint64 ownStaff(const ServerContext& context, const ApiRequest& request) {
    requireInstitutionOwner(request.user());
    // An id that does not parse gets the same text as an unknown one.
    const qint64 id = request.idParam(QStringLiteral("id"), kUnknownStaff);
    if (!context.db
             .scalar(
                 QStringLiteral("SELECT 1 FROM users WHERE id = ? AND institution_owner_id = ?"),
                 {id, request.user().userId})
             .isValid())
        refuse::notFound(kUnknownStaff);
    // The id is now known to belong to the caller, so the statements that follow in the handlers
    // can address the row by id alone.
    return id;
}

// Expects an id that exists: the callers have just inserted it or checked it with ownStaff, so the
// result of next is not tested.
Reply staffAnswer(const ServerContext& context, qint64 id, int status = 200) {
    QSqlQuery query = context.db.run(kStaffColumns + QStringLiteral(" WHERE id = ?"), {id});
    query.next();
    return Reply(staffRecord(query), status);
}

Reply addStaff(const ServerContext& context, const ApiRequest& request) {
    const Caller& owner = request.user();
    requireInstitutionOwner(owner);
    const QJsonObject body = request.jsonObject();
    const QString username =
        textField(body, QStringLiteral("username"), QStringLiteral("登录账号")).trimmed();
    const QString displayName =
        textField(body, QStringLiteral("display_name"), QStringLiteral("客服姓名")).trimmed();
    // Not trimmed, unlike the two names: spaces at either end are part of the password and must be
    // hashed as typed.
    const QString password =
        textField(body, QStringLiteral("temporary_password"), QStringLiteral("临时密码"));
    if (!isValidAccountName(username))
        refuse::badRequest(QStringLiteral("账号名须为3至64位字母、数字或 _ . -"));
    if (displayName.isEmpty())
        refuse::badRequest(QStringLiteral("请填写客服姓名。"));
    if (displayName.size() > kMaxDisplayName)
        refuse::badRequest(QStringLiteral("客服姓名不能超过100个字符。"));
    // Takes the account name as well, so it runs after the name has passed its own check.
    requireAcceptablePassword(password, username);
    // Looks at all accounts, not only this owner's, because login names are shared by the whole
    // server. The check gives the owner a clear 409 to act on.
    if (context.db.scalar(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {username})
            .isValid())
        refuse::conflict(QStringLiteral("该账号名已被使用，请换一个。"));

    const qint64 now = context.now();
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO users(username, display_name, role, institution_owner_id,"
                       " password_hash, must_change_password, created_at, updated_at)"
                       " VALUES(?, ?, 'provider', ?, ?, 1, ?, ?)"),
        {username, displayName, owner.userId, context.auth->hashPassword(password), now, now});
    qCInfo(lcStaff) << "owner" << owner.userId << "added staff member" << id;
    return staffAnswer(context, id, 201);
}

Reply resetStaffPassword(const ServerContext& context, const ApiRequest& request) {
    const qint64 id = ownStaff(context, request);
    const QJsonObject body = request.jsonObject();
    // The reset form sends the name fields empty; only the password changes here, so a
    // reset can never blank the member's account or display name.
    const QString password =
        textField(body, QStringLiteral("temporary_password"), QStringLiteral("临时密码"));
    // Read from the table because the password rule and the failure counter both work with the
    // account name, and the route only supplies the id.
    const QString username =
        context.db.scalar(QStringLiteral("SELECT username FROM users WHERE id = ?"), {id})
            .toString();
    requireAcceptablePassword(password, username);
    // Written before the sessions are ended. In the reverse order the old password could still
    // open a new session in between.
    context.db.run(QStringLiteral("UPDATE users SET password_hash = ?, must_change_password = 1,"
                                  " updated_at = ? WHERE id = ?"),
                   {context.auth->hashPassword(password), context.now(), id});
    // Whoever held the old password is out.
    context.auth->endUserSessions(id);
    // Failed attempts with the old password should not stand in the way of the new one.
    context.auth->clearPasswordFailures(username);
    qCInfo(lcStaff) << "owner" << request.user().userId << "reset staff member" << id;
    return staffAnswer(context, id);
}

// Serves both the disable and the enable route. Repeating a call is harmless: the same value is
// written again and the current record returned.
Reply setStaffActive(const ServerContext& context, const ApiRequest& request, bool active) {
    const qint64 id = ownStaff(context, request);
    // Also comes before the sessions end, so the account is already marked disabled when its
    // holder is put out. Enabling does not bring old sessions back; the member has to log in
    // again.
    context.db.run(QStringLiteral("UPDATE users SET active = ?, updated_at = ? WHERE id = ?"),
                   {int(active), context.now(), id});
    // A disabled member is out at once: sessions end and their sockets close.
    if (!active)
        context.auth->endUserSessions(id);
    qCInfo(lcStaff) << "owner" << request.user().userId << (active ? "enabled" : "disabled")
                    << "staff member" << id;
    return staffAnswer(context, id);
}

Reply disableStaff(const ServerContext& context, const ApiRequest& request) {
    return setStaffActive(context, request, false);
}

Reply enableStaff(const ServerContext& context, const ApiRequest& request) {
    return setStaffActive(context, request, true);
}

} // namespace

void registerProviderStaffRoutes(Router& router, ServerContext&) {
    // Staff hold the provider role and pass this filter; requireInstitutionOwner in the handlers
    // is what stops them from managing each other.
    const auto owner = [] { return RouteOptions::loggedIn({QStringLiteral("provider")}); };
    router.get(QStringLiteral("/provider/staff"), owner(), listStaff);
    router.post(QStringLiteral("/provider/staff"), owner(), addStaff);
    router.post(QStringLiteral("/provider/staff/{id}/reset-password"), owner(), resetStaffPassword);
    router.post(QStringLiteral("/provider/staff/{id}/disable"), owner(), disableStaff);
    router.post(QStringLiteral("/provider/staff/{id}/enable"), owner(), enableStaff);
}

} // namespace yvn::dev
