// HTTP tests on loopback for health, legal documents and privacy notice, login, the current
// user, logout, password change, verification codes, registration and password reset.

#include "demo_data.h"
#include "test_support.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// Builds a complete /register body that is valid when the code is right, so a test can spoil one
// field and know that field caused the refusal. It starts from the consent fields of the server's
// helper and adds the account data. The three leading strings share one type, so swapping
// username, email and code still compiles. Callers must have requested a code for this name and
// address first if they expect 201.
QJsonObject registrationBody(TestServer& server, const QString& username, const QString& email,
                             const QString& code,
                             const QString& accountType = QStringLiteral("customer")) {
    QJsonObject body = server.consentBody();
    // The notice version is read from the running server on every call instead of being a
    // constant, so the body stays current after a configuration change. If the key were absent,
    // toString() would give an empty string and the trouble would show up later, at the
    // registration itself.
    const QString version = server.api()
                                .get(QStringLiteral("/privacy/status"))
                                .object()
                                .value(QStringLiteral("version"))
                                .toString();
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("display_name"), QStringLiteral("测试用户"));
    body.insert(QStringLiteral("identity_kind"), QStringLiteral("email"));
    body.insert(QStringLiteral("identity"), email);
    body.insert(QStringLiteral("verification_code"), code);
    // The password is fixed here, and registrationWithVerificationCode logs in with the same
    // literal afterwards, so both places must change together. At 17 characters it lies between
    // the refused 11 and the accepted 256 of registrationRules.
    body.insert(QStringLiteral("password"), QStringLiteral("Register-Pass-123"));
    body.insert(QStringLiteral("privacy_version"), version);
    body.insert(QStringLiteral("privacy_accepted"), true);
    body.insert(QStringLiteral("device_name"), QStringLiteral("windows"));
    body.insert(QStringLiteral("account_type"), accountType);
    body.insert(QStringLiteral("remember_me"), true);
    return body;
}

// Body for /verification/request. The purpose and the account name travel with the address because
// the tests expect a code to be tied to them: a code asked for under one name is refused under
// another. The parameter order differs from the order of the JSON keys, which does not matter to a
// QJsonObject.
QJsonObject codeRequest(const QString& username, const QString& email, const QString& purpose) {
    return QJsonObject{{QStringLiteral("identity_kind"), QStringLiteral("email")},
                       {QStringLiteral("identity"), email},
                       {QStringLiteral("purpose"), purpose},
                       {QStringLiteral("username"), username}};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The tests count on demo accounts
// in their initial state: temporaryPasswordMustBeChanged leaves the staff account with a new
// password, yet the test after it logs in with the old one. Throttling, code counters and the
// moved clock would also leak between tests that shared a server. Time passes through
// advanceClock(), so limits of minutes or hours need no waiting.
class TstAccountsApi : public ServerTestCase {
    Q_OBJECT

private slots:
    // Pins the schema number that the health route reports. A schema change on the server must be
    // matched here, in the test's name as well as in the value.
    void healthReportsSchema16() {
        const ApiResponse response = api().get(QStringLiteral("/health"));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.object().value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(response.object().value(QStringLiteral("schema_version")).toInt(), 16);
        // Health never looks at a token, even a bad one.
        QCOMPARE(api().get(QStringLiteral("/health"), QStringLiteral("bogus")).status, 200);
    }

    void legalDocumentsCarryDigests() {
        const ApiResponse response = api().get(QStringLiteral("/legal/documents"));
        QCOMPARE(response.status, 200);
        const QJsonObject answer = response.object();
        QCOMPARE(answer.value(QStringLiteral("configured")), QJsonValue(true));
        // Just the type is checked, as either value is acceptable. A missing key gives an
        // undefined QJsonValue, for which isBool() is false, so the field must be present too.
        QVERIFY(answer.value(QStringLiteral("testing")).isBool());
        QStringList ids;
        for (const QJsonValue& value : answer.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject document = value.toObject();
            ids << document.value(QStringLiteral("id")).toString();
            QVERIFY(!document.value(QStringLiteral("title")).toString().isEmpty());
            QVERIFY(!document.value(QStringLiteral("status")).toString().isEmpty());
            // The digest covers the UTF-8 bytes of the text after JSON decoding, not the escaped
            // form on the wire. toHex() writes lower case and the comparison is case-sensitive, so
            // an upper-case digest from the server would fail.
            const QByteArray body = document.value(QStringLiteral("body")).toString().toUtf8();
            QCOMPARE(document.value(QStringLiteral("sha256")).toString(),
                     QString::fromLatin1(
                         QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
        }
        // List comparison covers order and number as well as content: a fifth document, a missing
        // one or two swapped ones fail here. It also catches an empty documents array, which the
        // loop above would pass without a single check.
        QCOMPARE(ids, QStringList({QStringLiteral("account"), QStringLiteral("service"),
                                   QStringLiteral("privacy"), QStringLiteral("authentication")}));

        const ApiResponse privacy = api().get(QStringLiteral("/privacy/status"));
        QCOMPARE(privacy.status, 200);
        QCOMPARE(privacy.object().value(QStringLiteral("configured")), QJsonValue(true));
        QVERIFY(!privacy.object().value(QStringLiteral("version")).toString().isEmpty());
    }

    // Follows one token through its life: issued by the login, accepted by /me, ended by the
    // logout, then refused. The user object from the login is kept as the reference for the later
    // /me answer.
    void loginMeLogout() {
        const ApiResponse login = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword));
        QCOMPARE(login.status, 200);
        const QString token = login.object().value(QStringLiteral("token")).toString();
        QVERIFY(token.size() >= 40);
        const QJsonObject user = login.object().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("username")).toString(), DemoAccounts::kCustomer);
        QCOMPARE(user.value(QStringLiteral("role")).toString(), QStringLiteral("customer"));
        QCOMPARE(user.value(QStringLiteral("is_demo")), QJsonValue(true));
        QCOMPARE(user.value(QStringLiteral("must_change_password")), QJsonValue(false));
        // The key has to be present and hold JSON null, since this customer belongs to no
        // institution. An omitted key would read as undefined, which isNull() does not accept;
        // checking contains() first makes the two failures tell apart.
        QVERIFY(user.contains(QStringLiteral("institution_owner_id")));
        QVERIFY(user.value(QStringLiteral("institution_owner_id")).isNull());
        // toInteger() returns 0 for a missing or non-numeric value, so asking for more than 0
        // proves presence and type along with the range.
        QVERIFY(user.value(QStringLiteral("id")).toInteger() > 0);
        QVERIFY(!user.value(QStringLiteral("display_name")).toString().isEmpty());

        const ApiResponse me = api().get(QStringLiteral("/me"), token);
        QCOMPARE(me.status, 200);
        // The whole objects are compared, so a field added to the user record of one route and not
        // the other breaks this line.
        QCOMPARE(me.object(), user);

        // The token is stored hashed only, with the device name and an expiry.
        QCOMPARE(api().post(QStringLiteral("/logout"), {}, token).status, 200);
        // The token is still well formed and has not run out, so the 401 can come only from the
        // logout. A second logout with it is refused in the same way instead of being accepted as
        // a repeat.
        const ApiResponse after = api().get(QStringLiteral("/me"), token);
        QCOMPARE(after.status, 401);
        QVERIFY(!after.error().isEmpty());
        QCOMPARE(api().post(QStringLiteral("/logout"), {}, token).status, 401);
    }

    // Staff and owner of an institution share the role provider; what separates them is
    // institution_owner_id. It is null for the owner and holds the owner's user id for staff.
    void staffAndAdminRecords() {
        const ApiResponse staff =
            api().post(QStringLiteral("/login"),
                       m_server->loginBody(DemoAccounts::kStaff, DemoAccounts::kStaffPassword));
        QCOMPARE(staff.status, 200);
        const QJsonObject staffUser = staff.object().value(QStringLiteral("user")).toObject();
        QCOMPARE(staffUser.value(QStringLiteral("role")).toString(), QStringLiteral("provider"));
        // This check gives the later comparison its meaning: if both ids were missing, toInteger()
        // would turn each into 0 and they would count as equal.
        QVERIFY(staffUser.value(QStringLiteral("institution_owner_id")).toInteger() > 0);

        const ApiResponse owner = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword));
        QCOMPARE(owner.status, 200);
        const QJsonObject ownerUser = owner.object().value(QStringLiteral("user")).toObject();
        QCOMPARE(ownerUser.value(QStringLiteral("role")).toString(), QStringLiteral("provider"));
        QVERIFY(ownerUser.value(QStringLiteral("institution_owner_id")).isNull());
        QCOMPARE(staffUser.value(QStringLiteral("institution_owner_id")).toInteger(),
                 ownerUser.value(QStringLiteral("id")).toInteger());

        const ApiResponse admin =
            api().post(QStringLiteral("/login"),
                       m_server->loginBody(DemoAccounts::kAdmin, DemoAccounts::kAdminPassword));
        QCOMPARE(admin.status, 200);
        QCOMPARE(admin.object()[QStringLiteral("user")][QStringLiteral("role")].toString(),
                 QStringLiteral("admin"));
    }

    // Runs through the refusals of /login and the status each must carry: 401 for credentials, 400
    // for missing consent or an unreadable body, 409 for document digests that do not match. The
    // consent and digest cases use the correct password, so nothing but the changed field can be
    // the cause.
    void loginRefusals() {
        // Wrong password and unknown account read the same.
        const ApiResponse wrong = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(DemoAccounts::kCustomer, QStringLiteral("not-the-password")));
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.error(), QStringLiteral("账号或密码错误。"));
        const ApiResponse unknown = api().post(
            QStringLiteral("/login"), m_server->loginBody(QStringLiteral("nobody_here"),
                                                          QStringLiteral("whatever-password")));
        QCOMPARE(unknown.status, 401);
        // Comparing with the earlier answer, not with a second copy of the text, keeps the two
        // cases tied together if the wording changes. A difference would tell a caller which
        // account names exist.
        QCOMPARE(unknown.error(), wrong.error());

        // Missing consent.
        QJsonObject noConsent =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        noConsent.insert(QStringLiteral("privacy_read"), false);
        const ApiResponse refusedConsent = api().post(QStringLiteral("/login"), noConsent);
        QCOMPARE(refusedConsent.status, 400);
        QVERIFY(refusedConsent.error().contains(QStringLiteral("隐私政策")));

        // A digest of another version of a document.
        QJsonObject stale =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // value() hands out a copy of the nested object, so the changed digests have to be
        // inserted back into the body; without that the request would go out unchanged and
        // succeed.
        QJsonObject digests = stale.value(QStringLiteral("document_digests")).toObject();
        // The replacement has 64 characters, the length of a SHA-256 digest in hex, so the refusal
        // is about the mismatch and not about a malformed value.
        digests.insert(QStringLiteral("service"), QString(64, QLatin1Char('0')));
        stale.insert(QStringLiteral("document_digests"), digests);
        QCOMPARE(api().post(QStringLiteral("/login"), stale).status, 409);

        // A missing digest of a document the login page shows.
        QJsonObject missing =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // The digest is removed, not emptied, to show that leaving a document out counts as a
        // conflict just like sending an outdated one. The variable from the previous case is
        // reused but takes a new value from a fresh body.
        digests = missing.value(QStringLiteral("document_digests")).toObject();
        digests.remove(QStringLiteral("privacy"));
        missing.insert(QStringLiteral("document_digests"), digests);
        QCOMPARE(api().post(QStringLiteral("/login"), missing).status, 409);

        // Not JSON at all.
        const ApiResponse garbage = api().send("POST", QStringLiteral("/login"), "{not json");
        // The body was sent through send() as raw bytes, because post() takes a JSON object and
        // could not produce broken JSON. An error text is still required, as clients show it.
        QCOMPARE(garbage.status, 400);
        QVERIFY(!garbage.error().isEmpty());
    }

    // Five wrong passwords lock the account, and the lock holds even against the right password.
    // The first half checks the lock and its release, the second half checks from which failure
    // the lock time is counted.
    void repeatedWrongPasswordsAreThrottled() {
        // All five tries, including the fifth, still answer 401. The lock shows itself from the
        // next request on.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(api()
                         .post(QStringLiteral("/login"),
                               m_server->loginBody(DemoAccounts::kCustomer,
                                                   QStringLiteral("wrong-password-%1").arg(i)))
                         .status,
                     401);
        }
        const ApiResponse locked = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword));
        QCOMPARE(locked.status, 429);
        // Sixteen minutes is one more than the lock lasts, so the check does not depend on what
        // happens at exactly fifteen.
        m_server->server().advanceClock(16 * 60);
        QCOMPARE(
            api()
                .post(QStringLiteral("/login"),
                      m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword))
                .status,
            200);

        // Failures spread over the window: the lock runs fifteen minutes from the fifth one,
        // not only until the first of them has aged out.
        const auto attempt = [this](const QString& password) {
            // The lambda returns the status and leaves the comparison to the caller. QCOMPARE
            // contains a plain return, which would not compile in a lambda that returns a value,
            // and a failure is reported at the line of the attempt this way.
            return api()
                .post(QStringLiteral("/login"),
                      m_server->loginBody(DemoAccounts::kCustomer, password))
                .status;
        };
        // Minute 0 of the second round: four failures, one short of the lock. The successful login
        // just before means the round starts with a working account.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(attempt(QStringLiteral("wrong-password-%1").arg(i)), 401);
        // The fifth failure falls at minute 14, while the four from minute 0 are still inside the
        // fifteen-minute window. It completes the five and starts the lock.
        m_server->server().advanceClock(14 * 60);
        QCOMPARE(attempt(QStringLiteral("wrong-password-4")), 401);
        // Now minute 16. The first four failures are older than fifteen minutes, so a count of
        // recent failures alone would find one and let the login through; the lock from minute 14
        // must still refuse it.
        m_server->server().advanceClock(2 * 60);
        QCOMPARE(attempt(DemoAccounts::kCustomerPassword), 429);
        // Minute 28 is 14 minutes after the fifth failure, so still locked. The next step goes to
        // minute 30, which is 16 minutes after it, and the correct password works again. The 429
        // answers in between must not have prolonged the lock.
        m_server->server().advanceClock(12 * 60);
        QCOMPARE(attempt(DemoAccounts::kCustomerPassword), 429);
        m_server->server().advanceClock(2 * 60);
        QCOMPARE(attempt(DemoAccounts::kCustomerPassword), 200);
    }

    // Covers the ways a request can lack a valid session: no token, an unknown one and a different
    // authorization scheme. Each has to give 401 and not, for instance, a 400 for the odd header.
    void badTokensAreRefused() {
        QCOMPARE(api().get(QStringLiteral("/me")).status, 401);
        QCOMPARE(api().get(QStringLiteral("/me"), QStringLiteral("made-up-token")).status, 401);
        // send() is used because the header must be set by hand; the token argument of get()
        // offers no way to choose another scheme.
        const ApiResponse basic =
            api().send("GET", QStringLiteral("/me"), {}, {{"authorization", "Basic dXNlcjpwYXNz"}});
        QCOMPARE(basic.status, 401);
        // Guest-readable lists still refuse a token that is sent but invalid.
        QCOMPARE(api().get(QStringLiteral("/content"), QStringLiteral("made-up-token")).status,
                 401);
        // Falling back to the guest view would hide from a client that its session has ended, so
        // the bad token is reported even where no token is needed.
        QCOMPARE(api().get(QStringLiteral("/services"), QStringLiteral("made-up-token")).status,
                 401);
    }

    void sessionsExpire() {
        QJsonObject body =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // Turns off the long-lived session, since the body of the helper is made for logins in
        // general. The test is about the short lifetime that applies without remember_me.
        body.insert(QStringLiteral("remember_me"), false);
        const ApiResponse login = api().post(QStringLiteral("/login"), body);
        QCOMPARE(login.status, 200);
        const QString token = login.object().value(QStringLiteral("token")).toString();
        QCOMPARE(api().get(QStringLiteral("/me"), token).status, 200);
        // Thirteen hours must be past the end of such a session. The token worked just before the
        // jump, so expiry is what the 401 shows.
        m_server->server().advanceClock(13 * 3600);
        QCOMPARE(api().get(QStringLiteral("/me"), token).status, 401);
    }

    // The refused attempts come first and the successful change last, because they all need the
    // original password to be in force. Two sessions are opened up front to see what the change
    // does to each.
    void changePassword() {
        const QString token =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        const QString other =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // Both logins must have worked. An empty second token would also be answered with 401
        // further down and make the logout of the other device look proven.
        QVERIFY(!token.isEmpty() && !other.isEmpty());

        // Wrong current password: refused without ending the session (not 401).
        const ApiResponse wrong =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), QStringLiteral("not-my-password")},
                        {QStringLiteral("new_password"), QStringLiteral("A-new-password-2025")}},
                       token);
        QCOMPARE(wrong.status, 403);
        QCOMPARE(wrong.error(), QStringLiteral("当前密码不正确。"));

        // The current password is correct here and in the next case, so the 400 is about the new
        // password: first its length, then its being identical to the old one.
        const ApiResponse tooShort =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), DemoAccounts::kCustomerPassword},
                        {QStringLiteral("new_password"), QStringLiteral("short")}},
                       token);
        QCOMPARE(tooShort.status, 400);

        const ApiResponse same =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), DemoAccounts::kCustomerPassword},
                        {QStringLiteral("new_password"), DemoAccounts::kCustomerPassword}},
                       token);
        QCOMPARE(same.status, 400);

        // The same new password was sent in the first attempt and refused with 403 because of the
        // wrong current one. Its acceptance now shows that the value itself was never the problem.
        const ApiResponse changed =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), DemoAccounts::kCustomerPassword},
                        {QStringLiteral("new_password"), QStringLiteral("A-new-password-2025")}},
                       token);
        QCOMPARE(changed.status, 200);
        // This device stays logged in, the other one is logged out.
        QCOMPARE(api().get(QStringLiteral("/me"), token).status, 200);
        QCOMPARE(api().get(QStringLiteral("/me"), other).status, 401);
        // Checks both sides of the change: the old password no longer logs in and the new one
        // does. One failed login is well below the five that would lock the account.
        QCOMPARE(
            api()
                .post(QStringLiteral("/login"),
                      m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword))
                .status,
            401);
        QVERIFY(!m_server->login(DemoAccounts::kCustomer, QStringLiteral("A-new-password-2025"))
                     .isEmpty());
    }

    // An account with a temporary password can log in, but its token is restricted until the
    // password is changed. The test walks from the restricted state through the change to the
    // normal state with one and the same token.
    void temporaryPasswordMustBeChanged() {
        // The flag is set straight in the database, so the test needs no route that hands out
        // temporary passwords. It has to happen before the login, whose answer is expected to
        // carry the flag.
        m_server->execSql(
            QStringLiteral("UPDATE users SET must_change_password = 1 WHERE username = ?"),
            {DemoAccounts::kStaff});
        const ApiResponse login =
            api().post(QStringLiteral("/login"),
                       m_server->loginBody(DemoAccounts::kStaff, DemoAccounts::kStaffPassword));
        QCOMPARE(login.status, 200);
        const QString token = login.object().value(QStringLiteral("token")).toString();
        QCOMPARE(login.object()[QStringLiteral("user")][QStringLiteral("must_change_password")],
                 QJsonValue(true));

        // Until the change only the session and password routes answer.
        QCOMPARE(api().get(QStringLiteral("/me"), token).status, 200);
        // 403 and not 401: the session is valid and must survive, it just may not be used for this
        // route yet. A client that met 401 would have reason to drop the token.
        QCOMPARE(api().get(QStringLiteral("/me/policy-subscriptions"), token).status, 403);
        QCOMPARE(api().get(QStringLiteral("/me/privacy"), token).status, 200);
        // Guest-readable routes refuse the account's token too, while guests are served.
        for (const QString& path :
             {QStringLiteral("/content?limit=50&offset=0"), QStringLiteral("/services"),
              QStringLiteral("/app/version?platform=windows&build_number=0")}) {
            // Each path is requested twice, with the restricted token and as a guest. The 200 for
            // the guest shows that the path and its query are valid, so the 403 comes from the
            // account's state.
            const ApiResponse refused = api().get(path, token);
            QCOMPARE(refused.status, 403);
            QCOMPARE(refused.error(), QStringLiteral("请先修改临时密码后再继续。"));
            QCOMPARE(api().get(path).status, 200);
        }

        // After a restored session the client sends an empty current password.
        const ApiResponse changed =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), QString()},
                        {QStringLiteral("new_password"), QStringLiteral("Staff-own-password-1")}},
                       token);
        QCOMPARE(changed.status, 200);
        // The token issued before the change now reports the flag as false and opens the route
        // that gave 403 earlier. The restriction therefore follows the account's present state and
        // is not fixed in the session at login.
        const ApiResponse me = api().get(QStringLiteral("/me"), token);
        QCOMPARE(me.object().value(QStringLiteral("must_change_password")), QJsonValue(false));
        QCOMPARE(api().get(QStringLiteral("/me/policy-subscriptions"), token).status, 200);

        // Without a temporary password an empty current password is just wrong.
        const ApiResponse empty =
            api().post(QStringLiteral("/change-password"),
                       {{QStringLiteral("current_password"), QString()},
                        {QStringLiteral("new_password"), QStringLiteral("Another-password-2")}},
                       token);
        // The empty value was accepted a moment ago because the password was temporary. With the
        // flag cleared the same input gets 403, so the exception cannot be used to change a normal
        // password from an open session.
        QCOMPARE(empty.status, 403);
    }

    // Acceptance is recorded per account and per notice version. The test goes from not accepted
    // through two refused tries to accepted, then repeats the acceptance and finally raises the
    // version.
    void privacyNoticeAcceptedOncePerVersion() {
        const QString token = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        const ApiResponse before = api().get(QStringLiteral("/me/privacy"), token);
        QCOMPARE(before.status, 200);
        QCOMPARE(before.object().value(QStringLiteral("configured")), QJsonValue(true));
        QCOMPARE(before.object().value(QStringLiteral("accepted")), QJsonValue(false));
        QVERIFY(!before.object().value(QStringLiteral("notice")).toString().isEmpty());
        const QString version = before.object().value(QStringLiteral("version")).toString();

        // A version other than the current one is a conflict, 409, because the user may have read
        // a different text. The next case has the right version but no acknowledgement and is a
        // plain bad request, 400.
        const ApiResponse wrongVersion =
            api().post(QStringLiteral("/me/privacy/accept"),
                       {{QStringLiteral("policy_version"), QStringLiteral("1999.1")},
                        {QStringLiteral("acknowledge"), true}},
                       token);
        QCOMPARE(wrongVersion.status, 409);
        const ApiResponse notAcknowledged = api().post(
            QStringLiteral("/me/privacy/accept"),
            {{QStringLiteral("policy_version"), version}, {QStringLiteral("acknowledge"), false}},
            token);
        QCOMPARE(notAcknowledged.status, 400);

        const ApiResponse accepted = api().post(
            QStringLiteral("/me/privacy/accept"),
            {{QStringLiteral("policy_version"), version}, {QStringLiteral("acknowledge"), true}},
            token);
        QCOMPARE(accepted.status, 200);
        // Kept for the repeat below. The clock is moved by two minutes before that, so a server
        // that stamped the second acceptance anew would return a different time.
        const QString acceptedAt =
            accepted.object().value(QStringLiteral("accepted_at")).toString();
        QCOMPARE(api()
                     .get(QStringLiteral("/me/privacy"), token)
                     .object()
                     .value(QStringLiteral("accepted")),
                 QJsonValue(true));
        // Accepting again keeps the first acceptance.
        m_server->server().advanceClock(120);
        const ApiResponse again = api().post(
            QStringLiteral("/me/privacy/accept"),
            {{QStringLiteral("policy_version"), version}, {QStringLiteral("acknowledge"), true}},
            token);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value(QStringLiteral("accepted_at")).toString(), acceptedAt);

        // A new version of the notice must be accepted anew.
        QVERIFY(m_server->restart([](DevServerConfig& config) {
            // Only the configured version changes; the database carries over. The token from
            // before the restart still has to work, and the stored acceptance of the older version
            // must not count for the new one.
            config.privacyNoticeVersion = QStringLiteral("2099.1");
        }));
        const ApiResponse newVersion = m_server->api().get(QStringLiteral("/me/privacy"), token);
        QCOMPARE(newVersion.object().value(QStringLiteral("version")).toString(),
                 QStringLiteral("2099.1"));
        QCOMPARE(newVersion.object().value(QStringLiteral("accepted")), QJsonValue(false));
    }

    // The whole path of a new customer: ask for a code, fail once with a wrong one, register, use
    // the session, then try to reuse the code, the name and the address. The order matters because
    // later steps depend on the account created in the middle.
    void registrationWithVerificationCode() {
        const ApiResponse status = api().get(QStringLiteral("/verification/status"));
        QCOMPARE(status.status, 200);
        QCOMPARE(status.object().value(QStringLiteral("configured")), QJsonValue(true));
        // The array is compared as a whole, so email has to be the single kind on offer. Adding
        // another kind on the server needs a change here.
        QCOMPARE(status.object().value(QStringLiteral("identity_kinds")).toArray(),
                 QJsonArray({QStringLiteral("email")}));

        const QString email = QStringLiteral("new.customer@example.com");
        const ApiResponse requested = api().post(
            QStringLiteral("/verification/request"),
            codeRequest(QStringLiteral("new.customer"), email, QStringLiteral("register")));
        QCOMPARE(requested.status, 200);
        // The test reads the code from the test server, as no mail is delivered to it. The purpose
        // is part of the lookup, so a reset code for the same address would not be picked up.
        const QString code = m_server->lastCode(email, QStringLiteral("register"));
        QCOMPARE(code.size(), 6);

        // A second request within a minute is rate-limited.
        QCOMPARE(api()
                     .post(QStringLiteral("/verification/request"),
                           codeRequest(QStringLiteral("new.customer"), email,
                                       QStringLiteral("register")))
                     .status,
                 429);

        // Wrong code first, then the right one.
        const QString wrongCode =
            code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // The wrong code is chosen after looking at the real one: 000000 normally, 111111 if the
        // real code happens to be 000000. A fixed value would make the test fail on rare runs.
        const ApiResponse refused = api().post(
            QStringLiteral("/register"),
            registrationBody(*m_server, QStringLiteral("new.customer"), email, wrongCode));
        QCOMPARE(refused.status, 400);
        const ApiResponse registered =
            api().post(QStringLiteral("/register"),
                       registrationBody(*m_server, QStringLiteral("new.customer"), email, code));
        // The earlier wrong try must not have used up the code; one miss is allowed for.
        // Registration answers 201 with a token, so the new user is logged in without a separate
        // login.
        QCOMPARE(registered.status, 201);
        const QString token = registered.object().value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        const QJsonObject user = registered.object().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("username")).toString(), QStringLiteral("new.customer"));
        QCOMPARE(user.value(QStringLiteral("role")).toString(), QStringLiteral("customer"));
        QCOMPARE(user.value(QStringLiteral("is_demo")), QJsonValue(false));
        QCOMPARE(api().get(QStringLiteral("/me"), token).status, 200);
        // Registration carries the privacy acceptance of the current version.
        QCOMPARE(api()
                     .get(QStringLiteral("/me/privacy"), token)
                     .object()
                     .value(QStringLiteral("accepted")),
                 QJsonValue(true));

        // The code is spent; the account name and the address are taken.
        const ApiResponse reused =
            api().post(QStringLiteral("/register"),
                       registrationBody(*m_server, QStringLiteral("new.customer"), email, code));
        // The taken account name decides the answer here. It gives 409, while a bad or spent code
        // alone would be expected to give 400.
        QCOMPARE(reused.status, 409);
        // An address that has an account gets the neutral answer, and no code.
        const int issued = m_server->codesIssued();
        // Without this step the answer would be 429 from the one-minute limit, which still applies
        // to this address, and the neutral answer could not be seen. 61 seconds is just past that
        // limit.
        m_server->server().advanceClock(61);
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("other.name"), email, QStringLiteral("register")))
                .status,
            200);
        // The response alone looks like a success, so the counter is what proves that no code was
        // issued.
        QCOMPARE(m_server->codesIssued(), issued);
        QVERIFY(
            !m_server->login(QStringLiteral("new.customer"), QStringLiteral("Register-Pass-123"))
                 .isEmpty());
    }

    // Same path as for a customer with account_type set to provider. The new account gets its role
    // at once, but being listed is a separate matter.
    void providerRegistration() {
        const QString email = QStringLiteral("new.institution@example.com");
        QCOMPARE(api()
                     .post(QStringLiteral("/verification/request"),
                           codeRequest(QStringLiteral("new_institution"), email,
                                       QStringLiteral("register")))
                     .status,
                 200);
        // lastCode() is read while the body is being built, which works because the request for
        // the code has already been answered with 200.
        const ApiResponse registered =
            api().post(QStringLiteral("/register"),
                       registrationBody(*m_server, QStringLiteral("new_institution"), email,
                                        m_server->lastCode(email, QStringLiteral("register")),
                                        QStringLiteral("provider")));
        QCOMPARE(registered.status, 201);
        QCOMPARE(registered.object()[QStringLiteral("user")][QStringLiteral("role")].toString(),
                 QStringLiteral("provider"));
        // Not in the service hall before its qualification is reviewed.
        QCOMPARE(api().get(QStringLiteral("/services?provider=new_institution")).array().size(), 0);
    }

    void expiredCodeIsRefused() {
        const QString email = QStringLiteral("late@example.com");
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("late_user"), email, QStringLiteral("register")))
                .status,
            200);
        const QString code = m_server->lastCode(email, QStringLiteral("register"));
        // Codes last ten minutes; 601 seconds is one second beyond. The code itself is correct and
        // unused, so its age is the reason for the refusal.
        m_server->server().advanceClock(10 * 60 + 1);
        const ApiResponse expired =
            api().post(QStringLiteral("/register"),
                       registrationBody(*m_server, QStringLiteral("late_user"), email, code));
        QCOMPARE(expired.status, 400);
        // One text serves for wrong and expired codes, so the caller does not learn that the code
        // had been right.
        QCOMPARE(expired.error(), QStringLiteral("验证码错误或已过期，请重新获取。"));
    }

    // Limits guessing: after five wrong tries even the correct code is refused and a new one must
    // be requested.
    void codeDiesAfterFiveWrongTries() {
        const QString email = QStringLiteral("guesser@example.com");
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("guesser"), email, QStringLiteral("register")))
                .status,
            200);
        const QString code = m_server->lastCode(email, QStringLiteral("register"));
        for (int i = 0; i < 5; ++i) {
            // The guesses are the five numbers after the real code, wrapped at one million and
            // padded to six digits. For code 999998 they are 999999, 000000, 000001, 000002 and
            // 000003. Offsets 1 to 5 can never lead back to the code, so each guess is certainly
            // wrong.
            const QString guess =
                QStringLiteral("%1").arg((code.toInt() + 1 + i) % 1000000, 6, 10, QLatin1Char('0'));
            QCOMPARE(api()
                         .post(QStringLiteral("/register"),
                               registrationBody(*m_server, QStringLiteral("guesser"), email, guess))
                         .status,
                     400);
        }
        // Sixth try, with the real code. A 201 here would mean that the wrong tries were not
        // counted.
        QCOMPARE(api()
                     .post(QStringLiteral("/register"),
                           registrationBody(*m_server, QStringLiteral("guesser"), email, code))
                     .status,
                 400);
    }

    // First the rules at the code request, then those at the registration. The refused requests
    // use the address that later gets its code, so they must not count towards the one-minute
    // limit: the accepted request follows without moving the clock.
    void registrationRules() {
        const QString email = QStringLiteral("rules@example.com");
        // Account name rule at the code request.
        QCOMPARE(api()
                     .post(QStringLiteral("/verification/request"),
                           codeRequest(QStringLiteral("ab"), email, QStringLiteral("register")))
                     .status,
                 400);
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("has space"), email, QStringLiteral("register")))
                .status,
            400);
        QCOMPARE(api()
                     .post(QStringLiteral("/verification/request"),
                           codeRequest(QStringLiteral("valid.name"), QStringLiteral("not-an-email"),
                                       QStringLiteral("register")))
                     .status,
                 400);
        // An unknown purpose is refused outright. Together with the cases before it this leaves
        // one changed value per request: name too short, space in the name, malformed address,
        // purpose.
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("valid.name"), email, QStringLiteral("other")))
                .status,
            400);
        // A registered name is reported with 409, openly, at this early point. This differs from a
        // registered address, which gets the neutral answer.
        QCOMPARE(api()
                     .post(QStringLiteral("/verification/request"),
                           codeRequest(DemoAccounts::kCustomer, email, QStringLiteral("register")))
                     .status,
                 409);
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("valid.name"), email, QStringLiteral("register")))
                .status,
            200);
        const QString code = m_server->lastCode(email, QStringLiteral("register"));

        QJsonObject shortPassword =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        // 11 characters is refused as too short, and 257 below as too long. The code in these
        // bodies is the right one, so the password is what fails.
        shortPassword.insert(QStringLiteral("password"), QString(11, QLatin1Char('x')));
        QCOMPARE(api().post(QStringLiteral("/register"), shortPassword).status, 400);
        QJsonObject longPassword =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        longPassword.insert(QStringLiteral("password"), QString(257, QLatin1Char('x')));
        QCOMPARE(api().post(QStringLiteral("/register"), longPassword).status, 400);
        QJsonObject noConsent =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        noConsent.insert(QStringLiteral("terms_accepted"), false);
        QCOMPARE(api().post(QStringLiteral("/register"), noConsent).status, 400);
        QJsonObject oldPrivacy =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        // An outdated notice version gives 409, as it does at /me/privacy/accept, while a consent
        // flag that is off gives 400.
        oldPrivacy.insert(QStringLiteral("privacy_version"), QStringLiteral("1999.1"));
        QCOMPARE(api().post(QStringLiteral("/register"), oldPrivacy).status, 409);
        QJsonObject badType =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        // Registration must not be a way to an administrator account, so a role that exists but
        // cannot be chosen is treated as invalid input.
        badType.insert(QStringLiteral("account_type"), QStringLiteral("admin"));
        QCOMPARE(api().post(QStringLiteral("/register"), badType).status, 400);
        // None of these spent the code: 256 characters is still allowed.
        QJsonObject longest =
            registrationBody(*m_server, QStringLiteral("valid.name"), email, code);
        longest.insert(QStringLiteral("password"), QString(256, QLatin1Char('x')));
        // Five registrations were refused before this one. Had they counted as wrong tries, the
        // code would be dead by now, as in codeDiesAfterFiveWrongTries. The 201 therefore shows
        // that the other fields are checked without charging the code.
        QCOMPARE(api().post(QStringLiteral("/register"), longest).status, 201);
    }

    // A reset needs the account name and the address to belong together. It then ends the sessions
    // of the account, which is why one is opened at the start and looked at again at the end.
    void passwordReset() {
        const QString email = QStringLiteral("demo_customer@example.com");
        const QString staying =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);

        // A mismatched account gets the same answer but no code.
        const int before = m_server->codesIssued();
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(DemoAccounts::kStaff, email, QStringLiteral("password_reset")))
                .status,
            200);
        // The staff name was combined with the customer's address. The status is 200 as for a
        // match, so the unchanged counter is the evidence that no code was created.
        QCOMPARE(m_server->codesIssued(), before);

        // Even the request that produced no code may count for the one-minute limit of this
        // address, so the clock moves past it before the genuine request.
        m_server->server().advanceClock(61);
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(DemoAccounts::kCustomer, email, QStringLiteral("password_reset")))
                .status,
            200);
        const QString code = m_server->lastCode(email, QStringLiteral("password_reset"));
        QCOMPARE(code.size(), 6);

        // The consent body supplies the other fields the server's helper fills in, but both
        // consent flags are switched off. The reset has to work all the same, since it does not
        // ask for agreement to the terms again.
        QJsonObject body = m_server->consentBody();
        body.insert(QStringLiteral("terms_accepted"), false);
        body.insert(QStringLiteral("privacy_read"), false);
        body.insert(QStringLiteral("username"), DemoAccounts::kCustomer);
        body.insert(QStringLiteral("identity_kind"), QStringLiteral("email"));
        body.insert(QStringLiteral("identity"), email);
        body.insert(QStringLiteral("verification_code"), code);
        body.insert(QStringLiteral("new_password"), QStringLiteral("Reset-Password-2025"));
        QCOMPARE(api().post(QStringLiteral("/password-reset"), body).status, 200);
        // The code is spent, the old password and old sessions are gone.
        QCOMPARE(api().post(QStringLiteral("/password-reset"), body).status, 400);
        // This token was issued before the reset and nobody logged it out. After a reset all
        // earlier sessions are suspect, so it is refused, unlike the changing device in
        // changePassword, which stays logged in.
        QCOMPARE(api().get(QStringLiteral("/me"), staying).status, 401);
        QVERIFY(!m_server->login(DemoAccounts::kCustomer, QStringLiteral("Reset-Password-2025"))
                     .isEmpty());
    }

    // Requests go out at 0, 61, 122, 183 and 244 seconds and are accepted; the sixth, at 305
    // seconds, is not. It comes 61 seconds after the fifth, so the one-minute limit cannot be the
    // cause and a limit over a longer period must be.
    void codeRequestsAreLimitedPerAddress() {
        const QString email = QStringLiteral("busy@example.com");
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(api()
                         .post(QStringLiteral("/verification/request"),
                               codeRequest(QStringLiteral("busy_user"), email,
                                           QStringLiteral("register")))
                         .status,
                     200);
            m_server->server().advanceClock(61);
        }
        QCOMPARE(
            api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(QStringLiteral("busy_user"), email, QStringLiteral("register")))
                .status,
            429);
    }
    void codeBelongsToItsAccountName() {
        const QString email = QStringLiteral("two.names@example.com");
        // Address and purpose are fixed inside the lambda and the name alone varies, which keeps
        // the two requests alike in all other respects.
        const auto request = [&](const QString& username) {
            return api()
                .post(QStringLiteral("/verification/request"),
                      codeRequest(username, email, QStringLiteral("register")))
                .status;
        };
        QCOMPARE(request(QStringLiteral("first.name")), 200);
        // Must be read before the second request, because lastCode() afterwards returns the newer
        // code for this address.
        const QString first = m_server->lastCode(email, QStringLiteral("register"));
        m_server->server().advanceClock(61);
        // Someone asks for the same address under another name: the first code stays good,
        // and is spent only under the name it was issued for.
        QCOMPARE(request(QStringLiteral("second.name")), 200);
        QVERIFY(m_server->lastCode(email, QStringLiteral("register")) != first);
        const auto registerAs = [&](const QString& username) {
            return api()
                .post(QStringLiteral("/register"),
                      registrationBody(*m_server, username, email, first))
                .status;
        };
        // The order is deliberate. The try under the second name has to fail without spending the
        // code, and the success under the first name right after it proves that. The other way
        // round, the refusal could be put down to a code already used.
        QCOMPARE(registerAs(QStringLiteral("second.name")), 400);
        QCOMPARE(registerAs(QStringLiteral("first.name")), 201);
    }

    // Supplies the rows for the test of the same name without _data; Qt Test pairs them by that
    // name. The reset row uses an existing account, the registration row a name that is still
    // free.
    void strangerCannotUseUpSomeoneElsesRequests_data() {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::newRow("registration") << QStringLiteral("register") << QStringLiteral("victim.name")
                                      << QStringLiteral("victim@example.com");
        QTest::newRow("reset") << QStringLiteral("password_reset") << DemoAccounts::kCustomer
                               << QStringLiteral("demo.customer@example.com");
    }

    // Runs once per row. Limits on code requests are kept apart by the address the request comes
    // from, so exhausting them from one place must not lock out the owner of the mail address
    // somewhere else.
    void strangerCannotUseUpSomeoneElsesRequests() {
        QFETCH(QString, purpose);
        QFETCH(QString, username);
        QFETCH(QString, email);
        // Gives the customer the address used in the reset row. Without the match a reset request
        // would get the neutral 200 but no code, and the count at the end would not rise.
        m_server->execSql(QStringLiteral("UPDATE users SET email = ? WHERE username = ?"),
                          {QStringLiteral("demo.customer@example.com"), DemoAccounts::kCustomer});
        const QHostAddress stranger(QStringLiteral("127.0.0.2"));
        const QJsonObject body = codeRequest(username, email, purpose);
        // The stranger spends the whole hourly allowance of the address, as seen from there.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(api().postFrom(stranger, QStringLiteral("/verification/request"), body).status,
                     200);
            m_server->server().advanceClock(61);
        }
        // Confirms that the stranger really is at the limit, 305 seconds after the first request.
        // Otherwise the success that follows would prove nothing about separate limits.
        QCOMPARE(api().postFrom(stranger, QStringLiteral("/verification/request"), body).status,
                 429);
        // The owner of the address still gets a code, right after the stranger's last try.
        const int issued = m_server->codesIssued();
        QCOMPARE(api().post(QStringLiteral("/verification/request"), body).status, 200);
        // Status 200 is also what a request without a code gets, so the counter has to go up by
        // exactly one. The clock is not moved before the owner's request, which shows that the
        // one-minute limit is separate too.
        QCOMPARE(m_server->codesIssued(), issued + 1);
        QCOMPARE(m_server->lastCode(email, purpose).size(), 6);
    }

    // Compares a taken and a free address step by step, at the code request and at the
    // registration. Both account names are unused, so the address is the one thing that differs in
    // substance.
    void registrationDoesNotTellWhetherAnAddressHasAnAccount() {
        m_server->execSql(QStringLiteral("UPDATE users SET email = ? WHERE username = ?"),
                          {QStringLiteral("taken@example.com"), DemoAccounts::kCustomer});
        const ApiResponse taken =
            api().post(QStringLiteral("/verification/request"),
                       codeRequest(QStringLiteral("fresh.one"), QStringLiteral("taken@example.com"),
                                   QStringLiteral("register")));
        const ApiResponse free =
            api().post(QStringLiteral("/verification/request"),
                       codeRequest(QStringLiteral("fresh.two"), QStringLiteral("free@example.com"),
                                   QStringLiteral("register")));
        QCOMPARE(taken.status, free.status);
        // The raw bytes are compared, not chosen fields, so an extra key or another wording would
        // be caught. Nothing that depends on the address may therefore appear in the answer.
        QCOMPARE(taken.raw, free.raw);
        // Behind the identical answer no code exists for the taken address. lastCode() returns an
        // empty string in that case.
        QVERIFY(m_server->lastCode(QStringLiteral("taken@example.com"), QStringLiteral("register"))
                    .isEmpty());
        // Registering with the taken address ends like a wrong code for a free one.
        const ApiResponse takenRegistration = api().post(
            QStringLiteral("/register"),
            registrationBody(*m_server, QStringLiteral("fresh.one"),
                             QStringLiteral("taken@example.com"), QStringLiteral("123456")));
        // The free address did get a code, and it is needed to choose one that is surely wrong:
        // 123456, or 654321 if the real code happens to be 123456.
        const QString freeCode =
            m_server->lastCode(QStringLiteral("free@example.com"), QStringLiteral("register"));
        const ApiResponse wrongCode = api().post(
            QStringLiteral("/register"),
            registrationBody(*m_server, QStringLiteral("fresh.two"),
                             QStringLiteral("free@example.com"),
                             freeCode == QStringLiteral("123456") ? QStringLiteral("654321")
                                                                  : QStringLiteral("123456")));
        QCOMPARE(takenRegistration.status, 400);
        // Again byte for byte. A 409 for the taken address would be more helpful to its owner but
        // would reveal the account, so it has to look like an ordinary wrong code.
        QCOMPARE(takenRegistration.raw, wrongCode.raw);
    }

    // The load tool's accounts: created once with the configured password, as a registration
    // would leave them; a later start adds the missing ones and leaves the others alone.
    void loadCustomersAreSeededOnRequest() {
        const QString password = QStringLiteral("Load-Test-Pass-1234");
        // Replaces the server of the test case with one of its own configuration. It has not been
        // started at this point, so start() is called and checked explicitly. The lambda captures
        // the password by reference, which is fine as the string lives until the end of the test.
        m_server = std::make_unique<TestServer>([&](DevServerConfig& config) {
            config.loadCustomers = 3;
            config.loadCustomerPassword = password;
        });
        QVERIFY(m_server->start());
        // The accounts are numbered from 0001 with four digits. With three configured, 0003 is the
        // last one, so its login and the refusal of 0004 below fix the number created.
        const QString token = m_server->login(QStringLiteral("load_customer_0003"), password);
        QVERIFY(!token.isEmpty());
        const ApiResponse me = api().get(QStringLiteral("/me"), token);
        QCOMPARE(me.object().value(QStringLiteral("role")).toString(), QStringLiteral("customer"));
        // A load run should not have to accept the notice first, so the seeded accounts count as
        // having done so, just as after a registration.
        QCOMPARE(api()
                     .get(QStringLiteral("/me/privacy"), token)
                     .object()
                     .value(QStringLiteral("accepted")),
                 QJsonValue(true));
        const QJsonObject missing =
            m_server->loginBody(QStringLiteral("load_customer_0004"), password);
        QCOMPARE(api().post(QStringLiteral("/login"), missing).status, 401);

        const QString otherPassword = QStringLiteral("Another-Load-Pass-5678");
        // Restarts on the same data with one account more and a different password. The new
        // password makes it visible which accounts were written in this start.
        QVERIFY(m_server->restart([&](DevServerConfig& config) {
            config.loadCustomers = 4;
            config.loadCustomerPassword = otherPassword;
        }));
        // 0004 is new and takes the password of this start, while 0001 keeps the one it was
        // created with. If the seeding overwrote existing accounts, the second login would fail.
        QVERIFY(!m_server->login(QStringLiteral("load_customer_0004"), otherPassword).isEmpty());
        QVERIFY(!m_server->login(QStringLiteral("load_customer_0001"), password).isEmpty());

        // Without a usable password the server does not start rather than make weak accounts.
        TestServer weak([](DevServerConfig& config) {
            config.loadCustomers = 2;
            config.loadCustomerPassword = QStringLiteral("short");
        });
        // A separate local server is used, so the running one is not disturbed. Five characters
        // are too few, and start() has to report this by returning false.
        QVERIFY(!weak.start());
    }
};

// The guiless main creates a QCoreApplication, which is enough for an event loop and networking
// without a display. Since the Q_OBJECT class is defined in a .cpp file, the moc output has to be
// included at the end, and its name must follow the name of the source file.
QTEST_GUILESS_MAIN(TstAccountsApi)
#include "tst_accounts_api.moc"
