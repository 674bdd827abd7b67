/*
 * Turns a bearer token into a Caller by way of a stored session, and creates and ends those
 * sessions. The token itself leaves createSession once; the database holds its digest, and
 * callerForToken hashes what it receives to find the row. Password throttling is separate and
 * lives in two in-memory tables keyed by lower-case account name: notePasswordFailure fills them,
 * checkPasswordThrottle refuses while a lock runs, and clearPasswordFailures empties both for a
 * name. A lock has no effect on a login path that doesn't call checkPasswordThrottle.
 */
#include "auth.h"

#include "json_answers.h"
#include "password_hash.h"
#include "realtime_hub.h"
#include "server_context.h"

#include <QSqlQuery>

namespace yvn::dev {

namespace {
constexpr int kMaxPasswordFailures = 5;
constexpr qint64 kFailureWindowSeconds = 15 * 60;
constexpr qsizetype kFailureTableSweepSize = 1000;
constexpr int kMaxDeviceNameLength = 100;

// Shared by token and session-id lookups, which append one more condition. The time is therefore
// the first bind and the appended value the second. A staff account passes only while its owner is
// active too, and a session whose expires_at equals the current time is already over.
const QString kCallerSelect =
    QStringLiteral("SELECT s.id, u.id, u.username, u.display_name, u.role, u.institution_owner_id,"
                   " u.must_change_password, u.is_demo"
                   " FROM sessions s JOIN users u ON u.id = s.user_id"
                   " LEFT JOIN users owner ON owner.id = u.institution_owner_id"
                   " WHERE u.active = 1 AND (u.institution_owner_id IS NULL OR owner.active = 1)"
                   " AND s.expires_at > ? ");
} // namespace

Auth::Auth(ServerContext& context) : m_context(context) {}

QString Auth::bearerToken(const QByteArray& headerValue) {
    const QByteArray trimmed = headerValue.trimmed();
    const int space = trimmed.indexOf(' ');
    if (space <= 0)
        return {};
    if (trimmed.left(space).compare("bearer", Qt::CaseInsensitive) != 0)
        return {};
    const QByteArray token = trimmed.mid(space + 1).trimmed();
    // The size limit applies before the token is converted or hashed.
    if (token.isEmpty() || token.size() > 512)
        return {};
    return QString::fromLatin1(token);
}

QString Auth::tokenDigest(const QString& token) {
    // The digest has to be repeatable, with no salt, because callerForToken finds a session by
    // comparing it with token_hash.
    return sha256Hex(token.toUtf8());
}

std::optional<Caller> Auth::callerForToken(const QString& token) const {
    if (token.isEmpty())
        return std::nullopt;
    const qint64 now = m_context.now();
    QSqlQuery query = m_context.db.run(kCallerSelect + QStringLiteral("AND s.token_hash = ?"),
                                       {now, tokenDigest(token)});
    if (!query.next())
        return std::nullopt;
    Caller caller;
    caller.sessionId = query.value(0).toLongLong();
    caller.userId = query.value(1).toLongLong();
    caller.username = query.value(2).toString();
    caller.displayName = query.value(3).toString();
    caller.role = query.value(4).toString();
    if (!query.value(5).isNull())
        caller.institutionOwnerId = query.value(5).toLongLong();
    caller.mustChangePassword = query.value(6).toInt() != 0;
    caller.isDemo = query.value(7).toInt() != 0;
    // Closes the SELECT before the UPDATE below, so that no read cursor stays open during the
    // write.
    query.finish();
    m_context.db.run(QStringLiteral("UPDATE sessions SET last_seen_at = ? WHERE id = ?"),
                     {now, caller.sessionId});
    return caller;
}

// Applies the same conditions as callerForToken but leaves last_seen_at alone.
bool Auth::isSessionLive(qint64 sessionId) const {
    return m_context.db
        .scalar(kCallerSelect + QStringLiteral("AND s.id = ?"), {m_context.now(), sessionId})
        .isValid();
}

Auth::NewSession Auth::createSession(qint64 userId, const QString& deviceName,
                                     bool rememberMe) const {
    // Collapses runs of whitespace before cutting to 100 characters, so a name of blanks ends up
    // empty and gets the placeholder.
    QString device = deviceName.simplified().left(kMaxDeviceNameLength);
    if (device.isEmpty())
        device = QStringLiteral("未知设备");
    const qint64 now = m_context.now();
    NewSession session;
    session.token = secureRandomToken(32);
    session.expiresAt = now + (rememberMe ? kRememberedSessionSeconds : kShortSessionSeconds);
    session.id = m_context.db.insert(
        QStringLiteral("INSERT INTO sessions(user_id, token_hash, device_name, created_at,"
                       " last_seen_at, expires_at) VALUES(?, ?, ?, ?, ?, ?)"),
        {userId, tokenDigest(session.token), device, now, now, session.expiresAt});
    return session;
}

void Auth::endSession(qint64 sessionId) const {
    // The row goes before the socket is closed, so a client that reconnects at once with the old
    // token finds no session.
    m_context.db.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
    if (m_context.realtime)
        m_context.realtime->closeSession(sessionId);
}

void Auth::endUserSessions(qint64 userId, std::optional<qint64> keepSessionId) const {
    QList<qint64> ended;
    {
        // Collects the ids first and lets the query end with this block, because endSession
        // deletes from the table being read. With sessions 3, 5 and 8 and 5 to keep, 3 and 8 are
        // ended.
        QSqlQuery query =
            m_context.db.run(QStringLiteral("SELECT id FROM sessions WHERE user_id = ?"), {userId});
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            if (!keepSessionId || id != *keepSessionId)
                ended.append(id);
        }
    }
    for (qint64 id : ended)
        endSession(id);
}

QJsonObject Auth::userRecord(qint64 userId) const {
    QSqlQuery query = m_context.db.run(
        QStringLiteral("SELECT id, username, display_name, role, institution_owner_id,"
                       " must_change_password, is_demo FROM users WHERE id = ?"),
        {userId});
    if (!query.next())
        refuse::notFound(QStringLiteral("账号不存在。"));
    QJsonObject record;
    record.insert(QStringLiteral("id"), query.value(0).toLongLong());
    record.insert(QStringLiteral("username"), query.value(1).toString());
    record.insert(QStringLiteral("display_name"), query.value(2).toString());
    record.insert(QStringLiteral("role"), query.value(3).toString());
    // An account without an owner gets a JSON null here, so the key is present in either case.
    record.insert(QStringLiteral("institution_owner_id"),
                  query.value(4).isNull() ? QJsonValue() : QJsonValue(query.value(4).toLongLong()));
    record.insert(QStringLiteral("must_change_password"), query.value(5).toInt() != 0);
    record.insert(QStringLiteral("is_demo"), query.value(6).toInt() != 0);
    return record;
}

QString Auth::hashPassword(const QString& password) const {
    return PasswordHash::make(password, m_context.config.passwordIterations);
}

QList<qint64> Auth::recentFailures(const QString& key) const {
    QList<qint64>& times = m_failures[key];
    const qint64 cutoff = m_context.now() - kFailureWindowSeconds;
    // A failure exactly 900 seconds old no longer counts. Failures at 0, 200, 400, 600 and 899 s
    // lock the name until 1799 s; with the fifth at 900 s the first has dropped out and four
    // remain.
    times.removeIf([cutoff](qint64 t) { return t <= cutoff; });
    return times;
}

void Auth::forgetStaleFailures() const {
    // Names tried once and never again would otherwise pile up for the life of the process.
    const qint64 now = m_context.now();
    const qint64 cutoff = now - kFailureWindowSeconds;
    m_failures.removeIf([cutoff](const QHash<QString, QList<qint64>>::iterator it) {
        // Failures are appended as they happen, so when the last one is stale the whole list is.
        return it.value().isEmpty() || it.value().last() <= cutoff;
    });
    m_lockedUntil.removeIf(
        [now](const QHash<QString, qint64>::iterator it) { return it.value() <= now; });
}

void Auth::checkPasswordThrottle(const QString& username) const {
    if (m_lockedUntil.value(username.toLower()) > m_context.now())
        refuse::tooManyRequests(QStringLiteral("密码错误次数过多，请15分钟后再试。"));
}

void Auth::notePasswordFailure(const QString& username) const {
    // Sweeping walks both tables, so it waits until more than 1000 names have failures on record.
    if (m_failures.size() > kFailureTableSweepSize)
        forgetStaleFailures();
    const QString key = username.toLower();
    m_failures[key].append(m_context.now());
    if (recentFailures(key).size() >= kMaxPasswordFailures) {
        m_lockedUntil.insert(key, m_context.now() + kFailureWindowSeconds);
        // The lock takes over; after it the account name starts with a clean count.
        m_failures.remove(key);
    }
}

void Auth::clearPasswordFailures(const QString& username) const {
    m_failures.remove(username.toLower());
    m_lockedUntil.remove(username.toLower());
}

} // namespace yvn::dev
