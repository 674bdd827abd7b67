// Accounts: login, the current user, logout, password change, and
// registration and password reset with e-mail verification codes.

#include "endpoints.h"

#include "account_rules.h"
#include "auth.h"
#include "legal_documents.h"
#include "password_hash.h"
#include "router.h"
#include "server_context.h"
#include "verification_codes.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlQuery>

#include <memory>

// The messages logged under this category name users by numeric id; keep account names, addresses
// and passwords out of them.
Q_LOGGING_CATEGORY(lcAccounts, "yvn.devserver.accounts")

namespace yvn::dev {

namespace {

// Compared with QString::size(), that is in UTF-16 units, so an emoji outside the basic plane
// counts as two. The refusal text in registerAccount() repeats the number.
constexpr int kMaxDisplayNameLength = 100;

// One text for an overlong entry, an unknown account and a wrong password, so that the answer to a
// failed login does not tell which it was.
const QString kBadCredentials = QStringLiteral("账号或密码错误。");

// Stores what the client says the user agreed to, one row per event. Digests that are absent or
// not an object are stored as "{}". The callers run this inside their own transaction, so the
// record is committed together with the login, registration or reset it belongs to.
void recordConsent(const ServerContext& context, qint64 userId, const QString& event,
                   const QJsonObject& body) {
    const QJsonObject digests = body.value(QStringLiteral("document_digests")).toObject();
    context.db.run(QStringLiteral("INSERT INTO consent_records(user_id, event, terms_accepted,"
                                  " privacy_read, document_digests, created_at)"
                                  " VALUES(?, ?, ?, ?, ?, ?)"),
                   {userId, event, int(boolField(body, QStringLiteral("terms_accepted"))),
                    int(boolField(body, QStringLiteral("privacy_read"))),
                    QString::fromUtf8(QJsonDocument(digests).toJson(QJsonDocument::Compact)),
                    context.now()});
}

// The common answer of login() and registerAccount(). Both call it after their commit, so the user
// record is read from committed data.
QJsonObject sessionAnswer(const ServerContext& context, qint64 userId,
                          const Auth::NewSession& session) {
    return QJsonObject{{QStringLiteral("token"), session.token},
                       {QStringLiteral("user"), context.auth->userRecord(userId)},
                       {QStringLiteral("expires_at"), isoTime(session.expiresAt)}};
}

// Only e-mail is offered: the development server "sends" codes to its log.
void requireEmailIdentity(const QJsonObject& body, QString* email) {
    // An empty kind passes as e-mail; any other value but "email" is refused. The trimmed address
    // is written to *email before it is checked, so the caller may use it only if this function
    // returns.
    const QString kind =
        textField(body, QStringLiteral("identity_kind"), QStringLiteral("验证方式"));
    if (!kind.isEmpty() && kind != QLatin1String("email"))
        refuse::badRequest(QStringLiteral("暂不支持该验证方式，请使用邮箱验证。"));
    *email = textField(body, QStringLiteral("identity"), QStringLiteral("邮箱地址")).trimmed();
    if (!isValidEmail(*email))
        refuse::badRequest(QStringLiteral("请填写有效的邮箱地址。"));
}

// The refusal text states the limit of 64 that login() also applies to the name, so a change of
// the length rule touches both places.
void requireValidAccountName(const QString& username) {
    if (!isValidAccountName(username))
        refuse::badRequest(QStringLiteral("账号名须为3至64位字母、数字或 _ . -"));
}

// Looks at all users, active or not: the name of a deactivated account stays taken. requestCode()
// and registerAccount() both ask, as the name may go to someone else between the two calls.
bool accountNameTaken(const ServerContext& context, const QString& username) {
    return context.db.scalar(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {username})
        .isValid();
}

// Like the account name, the address of a deactivated account still counts as taken, since the
// query has no condition on active.
bool emailTaken(const ServerContext& context, const QString& email) {
    return context.db.scalar(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {email})
        .isValid();
}

// Checks run from cheap to costly: consent, field lengths, the throttle, the database, and the
// password hash last. Nothing is written about consent or a session until the password and the
// active flags have passed.
Reply login(ServerContext& context, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    requireConsent(body);
    const QString username =
        textField(body, QStringLiteral("username"), QStringLiteral("账号")).trimmed();
    const QString password = textField(body, QStringLiteral("password"), QStringLiteral("密码"));
    if (username.isEmpty() || password.isEmpty())
        refuse::badRequest(QStringLiteral("请输入账号和密码。"));
    // Refused before any lookup or hashing, so oversized input costs next to nothing. The answer
    // is the same 401 as for a wrong password.
    if (username.size() > 64 || password.size() > 256)
        throw ApiError(401, kBadCredentials);
    // Keyed by the name as typed and asked before the lookup, so names that do not exist are
    // throttled like real ones.
    context.auth->checkPasswordThrottle(username);

    // The LEFT JOIN keeps users without an institution owner; for them owner.active is NULL. An
    // inner join would lock out every account that is not staff.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT u.id, u.password_hash, u.active, owner.active FROM users u"
                       " LEFT JOIN users owner ON owner.id = u.institution_owner_id"
                       " WHERE u.username = ?"),
        {username});
    if (!query.next()) {
        // There is no stored hash to verify against, so comparable work is done with the
        // configured iteration count. Otherwise a quick answer would show that the account does
        // not exist.
        PasswordHash::burnTime(password, context.config.passwordIterations);
        context.auth->notePasswordFailure(username);
        throw ApiError(401, kBadCredentials);
    }
    const qint64 userId = query.value(0).toLongLong();
    const QString storedHash = query.value(1).toString();
    // Staff need both flags. User 1 with owner NULL is active, user 1 with owner 1 is active, user
    // 1 with owner 0 is not: this is how deactivating an institution also keeps its staff from
    // logging in.
    const bool active =
        query.value(2).toInt() != 0 && (query.value(3).isNull() || query.value(3).toInt() != 0);
    // The columns are copied out by now; finish() releases the read before the writes further
    // down.
    query.finish();
    if (!PasswordHash::verify(password, storedHash)) {
        context.auth->notePasswordFailure(username);
        throw ApiError(401, kBadCredentials);
    }
    // Tested after the password, so only someone who knows it learns that the account is
    // deactivated.
    if (!active)
        refuse::forbidden(QStringLiteral("账号已停用，请联系机构管理员或平台客服。"));
    context.auth->clearPasswordFailures(username);

    // Consent and session are committed together, so that no session exists without the consent
    // record that goes with it.
    Database::Transaction transaction(context.db);
    recordConsent(context, userId, QStringLiteral("login"), body);
    const Auth::NewSession session = context.auth->createSession(
        userId, textField(body, QStringLiteral("device_name"), QStringLiteral("设备名称")),
        boolField(body, QStringLiteral("remember_me")));
    transaction.commit();
    qCInfo(lcAccounts) << "login of user" << userId;
    return Reply(sessionAnswer(context, userId, session));
}

// Replaces the caller's password, ends the other sessions and returns the fresh user record. The
// new password is checked against the rules first, so an unacceptable one does not cost a counted
// attempt on the current one.
Reply changePassword(ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const QJsonObject body = request.jsonObject();
    const QString current =
        textField(body, QStringLiteral("current_password"), QStringLiteral("当前密码"));
    const QString next = textField(body, QStringLiteral("new_password"), QStringLiteral("新密码"));
    requireAcceptablePassword(next, caller.username);

    const QString storedHash =
        context.db
            .scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {caller.userId})
            .toString();
    // After a restored session the client has no typed password to send: an
    // account holding a temporary password may replace it from its live session alone.
    const bool skipCurrent = caller.mustChangePassword && current.isEmpty();
    // With a temporary password and an empty current_password the check is skipped. If a current
    // password is sent it is verified even then, and without the temporary flag an empty one goes
    // through the normal check.
    if (!skipCurrent) {
        context.auth->checkPasswordThrottle(caller.username);
        // Not 401: that would end the client's session over a typing mistake.
        if (!PasswordHash::verify(current, storedHash)) {
            context.auth->notePasswordFailure(caller.username);
            refuse::forbidden(QStringLiteral("当前密码不正确。"));
        }
        context.auth->clearPasswordFailures(caller.username);
    }
    // Only the hash is stored, so sameness is found by verifying the new password against it. This
    // also holds when the current password was skipped, so a temporary password cannot be kept by
    // setting it again.
    if (PasswordHash::verify(next, storedHash))
        refuse::badRequest(QStringLiteral("新密码不能与当前密码相同。"));

    Database::Transaction transaction(context.db);
    // Clearing must_change_password in the same statement lifts the temporary state exactly when
    // the new hash is in place.
    context.db.run(QStringLiteral("UPDATE users SET password_hash = ?, must_change_password = 0,"
                                  " updated_at = ? WHERE id = ?"),
                   {context.auth->hashPassword(next), context.now(), caller.userId});
    transaction.commit();
    // Other devices must log in again with the new password; this one stays.
    context.auth->endUserSessions(caller.userId, caller.sessionId);
    // The record is read after the commit, so the client gets the user with the changed state and
    // need not ask /me again.
    return Reply(QJsonObject{{QStringLiteral("ok"), true},
                             {QStringLiteral("user"), context.auth->userRecord(caller.userId)}});
}

// Validates the input, decides whether a code may really go out, and passes that decision to
// codes.request() as the delivery. The answer is built from the configuration alone, so it looks
// the same for each delivery.
Reply requestCode(ServerContext& context, VerificationCodes& codes, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString purpose = textField(body, QStringLiteral("purpose"), QStringLiteral("用途"));
    const QString username =
        textField(body, QStringLiteral("username"), QStringLiteral("账号")).trimmed();
    QString email;
    requireEmailIdentity(body, &email);
    requireValidAccountName(username);

    using Delivery = VerificationCodes::Delivery;
    // Send is the starting value; the branches below only ever downgrade it. A new purpose must do
    // likewise if its outcome is not to be shown to the client.
    Delivery delivery = Delivery::Send;
    if (purpose == QLatin1String("register")) {
        // The account name must be free to be chosen, so it is said; whether the address
        // already has an account is not: the same answer, and that address gets no code.
        if (accountNameTaken(context, username))
            refuse::conflict(QStringLiteral("该账号名已被使用，请换一个。"));
        if (emailTaken(context, email))
            delivery = Delivery::AddressTaken;
    } else if (purpose == QLatin1String("password_reset")) {
        // Same answer whether or not the account and address match (the client says "如账号与
        // 邮箱匹配"), so the endpoint cannot be used to probe accounts.
        const bool matches =
            context.db
                .scalar(QStringLiteral("SELECT 1 FROM users WHERE username = ? AND email = ?"
                                       " AND active = 1"),
                        {username, email})
                .isValid();
        if (!matches)
            delivery = Delivery::AccountMismatch;
    } else {
        // The call below relies on this not returning: an unknown purpose must not reach
        // codes.request().
        refuse::badRequest(QStringLiteral("验证码用途无效。"));
    }
    // Called for withheld deliveries too, not skipped, so the call can treat them like real
    // requests. The purpose, address and account name given here are the ones consume() is later
    // asked with.
    codes.request(purpose, email, username, request.remoteAddress, delivery);
    return Reply(
        QJsonObject{{QStringLiteral("ok"), true},
                    {QStringLiteral("expires_in"), context.config.verificationCodeTtlSeconds}});
}

// Validates everything the user can correct before the code is consumed, so a typing mistake in
// another field does not cost the code. Then the user, the consent, the accepted notice and a
// first session are written in one transaction, which leaves no half-made account behind.
Reply registerAccount(ServerContext& context, VerificationCodes& codes, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    requireConsent(body);
    if (!boolField(body, QStringLiteral("privacy_accepted")))
        refuse::badRequest(QStringLiteral("请阅读并接受隐私告知。"));
    const QString privacyVersion =
        textField(body, QStringLiteral("privacy_version"), QStringLiteral("隐私告知版本"));
    // The version must equal the configured one exactly, so the acceptance stored further down
    // refers to the notice in force. A page opened before a change of version gets the conflict
    // and has to be reloaded.
    if (privacyVersion != context.config.privacyNoticeVersion)
        refuse::conflict(QStringLiteral("隐私告知已更新，请重新打开注册页面后再试。"));

    const QString accountType =
        textField(body, QStringLiteral("account_type"), QStringLiteral("账号类型"));
    // The role is taken from these two values only, so no other role can be obtained by
    // registering.
    if (accountType != QLatin1String("customer") && accountType != QLatin1String("provider"))
        refuse::badRequest(QStringLiteral("请选择用户注册或机构入驻。"));
    const bool provider = accountType == QLatin1String("provider");

    const QString username =
        textField(body, QStringLiteral("username"), QStringLiteral("账号")).trimmed();
    requireValidAccountName(username);
    const QString displayName =
        textField(body, QStringLiteral("display_name"), QStringLiteral("称呼")).trimmed();
    if (displayName.isEmpty())
        refuse::badRequest(provider ? QStringLiteral("请填写联系人姓名。")
                                    : QStringLiteral("请填写你的称呼。"));
    if (displayName.size() > kMaxDisplayNameLength)
        refuse::badRequest(QStringLiteral("称呼不能超过100个字符。"));
    QString email;
    requireEmailIdentity(body, &email);
    const QString password = textField(body, QStringLiteral("password"), QStringLiteral("密码"));
    requireAcceptablePassword(password, username);
    // Asked again although requestCode() has asked already, since the name was not reserved while
    // the user waited for the code.
    if (accountNameTaken(context, username))
        refuse::conflict(QStringLiteral("该账号名已被使用，请换一个。"));
    // An address that has an account never got a code, so it ends at the code like a wrong
    // one; only who holds a code for it (the mailbox owner) learns that it was taken meanwhile.
    codes.consume(QStringLiteral("register"), email, username,
                  textField(body, QStringLiteral("verification_code"), QStringLiteral("验证码")));
    if (emailTaken(context, email))
        refuse::conflict(QStringLiteral("该邮箱已绑定其他账号，可直接找回密码。"));

    // Hashing is slow on purpose, so it is done before the transaction opens and does not hold it.
    const QString passwordHash = context.auth->hashPassword(password);
    const qint64 now = context.now();
    Database::Transaction transaction(context.db);
    const qint64 userId = context.db.insert(
        QStringLiteral("INSERT INTO users(username, display_name, role, password_hash, email,"
                       " created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {username, displayName, provider ? QStringLiteral("provider") : QStringLiteral("customer"),
         passwordHash, email, now, now});
    // A provider gets a second row under the same user id, with the display name as its first
    // institution name. Both rows are in one transaction, so a provider user is not left without
    // it.
    if (provider) {
        // The institution stays out of the service hall until its qualification is approved.
        context.db.run(QStringLiteral("INSERT INTO providers(user_id, name, created_at, updated_at)"
                                      " VALUES(?, ?, ?, ?)"),
                       {userId, displayName, now, now});
    }
    recordConsent(context, userId, QStringLiteral("register"), body);
    context.db.run(QStringLiteral("INSERT INTO privacy_acceptances(user_id, version, accepted_at)"
                                  " VALUES(?, ?, ?)"),
                   {userId, privacyVersion, now});
    // The session is created inside the transaction as well, so the new user is logged in at once
    // or not created.
    const Auth::NewSession session = context.auth->createSession(
        userId, textField(body, QStringLiteral("device_name"), QStringLiteral("设备名称")),
        boolField(body, QStringLiteral("remember_me")));
    transaction.commit();
    qCInfo(lcAccounts) << "registered user" << userId << "as" << accountType;
    return Reply(sessionAnswer(context, userId, session), 201);
}

// Needs no login: the code sent to the account's address takes the place of the old password. The
// field checks come before consume(), so a rejected new password does not use up the code.
Reply resetPassword(ServerContext& context, VerificationCodes& codes, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString username =
        textField(body, QStringLiteral("username"), QStringLiteral("账号")).trimmed();
    requireValidAccountName(username);
    QString email;
    requireEmailIdentity(body, &email);
    const QString password =
        textField(body, QStringLiteral("new_password"), QStringLiteral("新密码"));
    requireAcceptablePassword(password, username);

    // Only a request that matched the account produced a code, so a mismatch ends here too.
    codes.consume(QStringLiteral("password_reset"), email, username,
                  textField(body, QStringLiteral("verification_code"), QStringLiteral("验证码")));
    // The account is looked up again because it may have been deactivated, or its address changed,
    // since the code was requested. The failure below speaks of a wrong or expired code and so
    // does not reveal this.
    const QVariant userId = context.db.scalar(
        QStringLiteral("SELECT id FROM users WHERE username = ? AND email = ? AND active = 1"),
        {username, email});
    if (!userId.isValid())
        refuse::badRequest(QStringLiteral("验证码错误或已过期，请重新获取。"));

    Database::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE users SET password_hash = ?, must_change_password = 0,"
                                  " updated_at = ? WHERE id = ?"),
                   {context.auth->hashPassword(password), context.now(), userId});
    recordConsent(context, userId.toLongLong(), QStringLiteral("password_reset"), body);
    transaction.commit();
    // Whoever held the old password is logged out everywhere.
    context.auth->endUserSessions(userId.toLongLong());
    // Failed attempts from before the reset are forgotten, so the user can log in with the new
    // password without waiting out the throttle.
    context.auth->clearPasswordFailures(username);
    qCInfo(lcAccounts) << "password reset for user" << userId.toLongLong();
    return okReply();
}

} // namespace

// The lambdas keep a reference to the context, which must therefore outlive the router.
void registerAccountRoutes(Router& router, ServerContext& context) {
    // One instance is shared by the three routes that issue or consume codes; separate ones might
    // not know each other's codes. Each lambda holds a copy of the pointer, so it lives as long as
    // the handlers do.
    auto codes = std::make_shared<VerificationCodes>(context);

    router.post(QStringLiteral("/login"), {}, login);

    // This route, /logout and /change-password stay open to an account with a temporary password:
    // it must be able to see its state, leave, and set a new password.
    router.get(QStringLiteral("/me"), RouteOptions::loggedIn().allowingTemporaryPassword(),
               [&context](const ApiRequest& request) {
                   return Reply(context.auth->userRecord(request.user().userId));
               });

    router.post(QStringLiteral("/logout"), RouteOptions::loggedIn().allowingTemporaryPassword(),
                [&context](const ApiRequest& request) {
                    context.auth->endSession(request.user().sessionId);
                    return okReply();
                });

    router.post(QStringLiteral("/change-password"),
                RouteOptions::loggedIn().allowingTemporaryPassword(), changePassword);

    // Lets the client learn the rules before it asks for a code. The lifetime comes from the same
    // setting as expires_in in requestCode(), so the two agree.
    router.get(
        QStringLiteral("/verification/status"), RouteOptions::open(),
        [&context](const ApiRequest&) {
            return Reply(QJsonObject{
                {QStringLiteral("configured"), true},
                {QStringLiteral("identity_kinds"), QJsonArray{QStringLiteral("email")}},
                {QStringLiteral("code_ttl_seconds"), context.config.verificationCodeTtlSeconds},
                {QStringLiteral("resend_seconds"), VerificationCodes::kResendSeconds}});
        });

    router.post(QStringLiteral("/verification/request"), {},
                [&context, codes](const ApiRequest& request) {
                    return requestCode(context, *codes, request);
                });

    router.post(QStringLiteral("/register"), RouteOptions::open(),
                [&context, codes](const ApiRequest& request) {
                    return registerAccount(context, *codes, request);
                });

    router.post(QStringLiteral("/password-reset"), {},
                [&context, codes](const ApiRequest& request) {
                    return resetPassword(context, *codes, request);
                });
}

} // namespace yvn::dev
