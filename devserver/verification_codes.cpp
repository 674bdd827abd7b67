/*
 * Issues and checks one-time codes, with the verification_codes table as the only state between
 * the two steps. A request passes three rate limits, retires the previous code and stores a new
 * row, with a digest only if a code is to be delivered; the plain code then goes to the log and
 * the callback. Those rows are also what the limits count, so a request without a code weighs the
 * same. Checking looks up the newest open row and either counts a wrong try or marks the row
 * spent. Every refusal has to throw, because the code after it relies on not being reached.
 */
#include "verification_codes.h"

#include "json_answers.h"
#include "password_hash.h"
#include "server_context.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcCodes, "yvn.devserver.codes")

namespace yvn::dev {

namespace {

// Storing and checking both go through here, so a change to the salt, separator or encoding makes
// codes already stored unusable.
QString codeDigest(const QString& salt, const QString& code) {
    return sha256Hex((salt + QLatin1Char(':') + code).toUtf8());
}

// Keeps the first character and the domain, so a local part "anna" becomes "a***". Text without an
// @, or with at most one character before it, comes back unchanged.
QString maskedEmail(const QString& email) {
    const int at = email.indexOf(QLatin1Char('@'));
    if (at <= 1)
        return email;
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

// Shared by every refusal in consume, so the answer does not tell a missing code from an expired,
// exhausted or wrong one.
const QString kInvalidCode = QStringLiteral("验证码错误或已过期，请重新获取。");

} // namespace

// Only a reference is kept, so the context must outlive this object.
VerificationCodes::VerificationCodes(ServerContext& context) : m_context(context) {}

void VerificationCodes::request(const QString& purpose, const QString& email,
                                const QString& username, const QHostAddress& requester,
                                Delivery delivery) {
    const Database& db = m_context.db;
    const qint64 now = m_context.now();
    const QString requesterText = requester.toString();

    const bool deliver = delivery == Delivery::Send;
    // Counted with the requester: a stranger's requests for this address use up the stranger's
    // allowance, never the address owner's.
    const qint64 lastForIdentity =
        db.scalar(QStringLiteral("SELECT MAX(created_at) FROM verification_codes"
                                 " WHERE identity = ? AND purpose = ? AND requester = ?"),
                  {email, purpose, requesterText}, 0)
            .toLongLong();
    // MAX over no rows is NULL and reads as 0, which means no earlier request. With the last one
    // at 1000, a request at 1059 is refused and one at 1060 passes. The limits run before anything
    // is written, so a refused request neither counts nor prolongs the wait.
    if (lastForIdentity > 0 && now - lastForIdentity < kResendSeconds)
        refuse::tooManyRequests(QStringLiteral("验证码请求过于频繁，请60秒后再试。"));
    // Unlike the resend wait, this counts all purposes together. A row exactly 3600 seconds old no
    // longer counts.
    const int hourlyForIdentity =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM verification_codes"
                                 " WHERE identity = ? AND requester = ? AND created_at > ?"),
                  {email, requesterText, now - 3600}, 0)
            .toInt();
    if (hourlyForIdentity >= kPerIdentityPerHour)
        refuse::tooManyRequests(QStringLiteral("该邮箱验证码请求次数过多，请1小时后再试。"));
    // Counts across all addresses, so one requester cannot get round the limit above by changing
    // the address.
    const int hourlyForRequester =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM verification_codes"
                                 " WHERE requester = ? AND created_at > ?"),
                  {requesterText, now - 3600}, 0)
            .toInt();
    if (hourlyForRequester >= kPerRequesterPerHour)
        refuse::tooManyRequests(QStringLiteral("验证码请求次数过多，请1小时后再试。"));

    const qint64 expiresAt = now + m_context.config.verificationCodeTtlSeconds;
    // Retiring the old code and adding the new row are committed together. Both also happen for a
    // request that gets no code.
    Database::Transaction transaction(db);
    // A new code replaces the older unused one of the same purpose, address and account name;
    // a request naming another account leaves it alone.
    db.run(QStringLiteral("UPDATE verification_codes SET consumed_at = ? WHERE identity = ?"
                          " AND purpose = ? AND username = ? AND consumed_at IS NULL"),
           {now, email, purpose, username});
    QString code;
    // Typed null values: without a delivery, salt and digest are stored as NULL, and consume
    // passes over such rows.
    QVariant salt{QMetaType::fromType<QString>()};
    QVariant digest{QMetaType::fromType<QString>()};
    if (deliver) {
        // The range is 0 to 999999, padded with zeros to six digits, so 42 becomes "000042".
        code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                        QLatin1Char('0'));
        const QString saltText = secureRandomToken(12);
        salt = saltText;
        digest = codeDigest(saltText, code);
    }
    db.insert(QStringLiteral("INSERT INTO verification_codes(purpose, identity_kind, identity,"
                             " username, code_salt, code_hash, requester, created_at, expires_at)"
                             " VALUES(?, 'email', ?, ?, ?, ?, ?, ?, ?)"),
              {purpose, email, username, salt, digest, requesterText, now, expiresAt});
    // Committed before the code is announced, so whoever receives it can already spend it.
    transaction.commit();

    // Affects the log text only; any purpose other than "register" is worded as a password reset.
    const QString purposeText =
        purpose == QLatin1String("register") ? QStringLiteral("注册") : QStringLiteral("找回密码");
    if (deliver) {
        // Development only: the code is written here instead of being e-mailed.
        qCInfo(lcCodes).noquote() << QStringLiteral(
                                         "【开发环境验证码】%1 账号 %2 邮箱 %3：%4（%5分钟内有效）")
                                         .arg(purposeText, username, maskedEmail(email), code)
                                         .arg(m_context.config.verificationCodeTtlSeconds / 60);
        if (m_context.codeIssued)
            m_context.codeIssued(IssuedCode{purpose, email, username, code, expiresAt});
    } else {
        // Stands for the mail the address would receive instead of a code.
        const QString why = delivery == Delivery::AddressTaken ? QStringLiteral("该邮箱已绑定账号")
                                                               : QStringLiteral("账号与邮箱不匹配");
        qCInfo(lcCodes).noquote() << QStringLiteral("%1请求未发送验证码（%2，账号 %3 邮箱 %4）")
                                         .arg(purposeText, why, username, maskedEmail(email));
    }
}

void VerificationCodes::consume(const QString& purpose, const QString& email,
                                const QString& username, const QString& code) {
    const Database& db = m_context.db;
    const qint64 now = m_context.now();
    QSqlQuery query =
        db.run(QStringLiteral(
                   "SELECT id, code_salt, code_hash, attempts, expires_at FROM verification_codes"
                   " WHERE purpose = ? AND identity = ? AND username = ?"
                   " AND consumed_at IS NULL AND code_hash IS NOT NULL"
                   " ORDER BY id DESC LIMIT 1"),
               {purpose, email, username});
    if (!query.next())
        refuse::badRequest(kInvalidCode);
    const qint64 id = query.value(0).toLongLong();
    const QString salt = query.value(1).toString();
    const QString digest = query.value(2).toString();
    const int attempts = query.value(3).toInt();
    const qint64 expiresAt = query.value(4).toLongLong();
    // Ends the read before the updates below write to the same table.
    query.finish();
    // A code is already dead in the second it expires. The tries are checked before the digest, so
    // after five wrong ones even the right code is refused.
    if (expiresAt <= now || attempts >= kMaxAttempts)
        refuse::badRequest(kInvalidCode);
    // Spaces or a line break pasted along with the code do not cost a try.
    const QString trimmed = code.trimmed();
    // The time taken must not show how much of the digest matched.
    if (!PasswordHash::constantTimeEquals(codeDigest(salt, trimmed).toLatin1(),
                                          digest.toLatin1())) {
        // Written before the refusal throws, or wrong tries would never add up. A caller that
        // wraps this in its own transaction and rolls back on the exception would lose the count.
        db.run(QStringLiteral("UPDATE verification_codes SET attempts = attempts + 1 WHERE id = ?"),
               {id});
        refuse::badRequest(kInvalidCode);
    }
    db.run(QStringLiteral("UPDATE verification_codes SET consumed_at = ? WHERE id = ?"), {now, id});
}

} // namespace yvn::dev
