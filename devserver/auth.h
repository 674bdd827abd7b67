#pragma once

// The one place for authentication: bearer token -> session -> user, session creation and
// ending, the user record every account endpoint answers with, and login throttling.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yvn::dev {

struct ServerContext;

struct Caller {
    qint64 userId = 0;
    qint64 sessionId = 0;
    QString username;
    QString displayName;
    QString role; // "customer", "provider" or "admin"
    std::optional<qint64> institutionOwnerId;
    bool mustChangePassword = false;
    bool isDemo = false;

    bool isCustomer() const { return role == QLatin1String("customer"); }
    bool isAdmin() const { return role == QLatin1String("admin"); }
    bool isStaff() const { return institutionOwnerId.has_value(); }
    bool isInstitutionOwner() const {
        return role == QLatin1String("provider") && !institutionOwnerId;
    }
    // The institution this caller acts for: its owner's id for staff, its own for owners.
    std::optional<qint64> institutionId() const {
        if (institutionOwnerId)
            return institutionOwnerId;
        if (isInstitutionOwner())
            return userId;
        return std::nullopt;
    }
};

class Auth {
public:
    static constexpr qint64 kRememberedSessionSeconds = 30 * 24 * 3600;
    static constexpr qint64 kShortSessionSeconds = 12 * 3600;

    explicit Auth(ServerContext& context);

    // The token of an "authorization" header value, or empty when it is no bearer header.
    static QString bearerToken(const QByteArray& headerValue);
    static QString tokenDigest(const QString& token);

    // The live session of a token, or none (unknown, expired, account disabled).
    std::optional<Caller> callerForToken(const QString& token) const;
    bool isSessionLive(qint64 sessionId) const;

    struct NewSession {
        QString token;
        qint64 id = 0;
        qint64 expiresAt = 0;
    };
    NewSession createSession(qint64 userId, const QString& deviceName, bool rememberMe) const;
    // Ending sessions also closes their realtime connections.
    void endSession(qint64 sessionId) const;
    void endUserSessions(qint64 userId, std::optional<qint64> keepSessionId = std::nullopt) const;

    // The user record: id, username, display_name, role, institution_owner_id,
    // must_change_password, is_demo.
    QJsonObject userRecord(qint64 userId) const;

    QString hashPassword(const QString& password) const;

    // Failed password checks per account name: five within fifteen minutes lock it for
    // fifteen minutes from the fifth.
    void checkPasswordThrottle(const QString& username) const;
    void notePasswordFailure(const QString& username) const;
    void clearPasswordFailures(const QString& username) const;

private:
    QList<qint64> recentFailures(const QString& key) const;
    void forgetStaleFailures() const;

    ServerContext& m_context;
    mutable QHash<QString, QList<qint64>> m_failures;
    mutable QHash<QString, qint64> m_lockedUntil;
};

} // namespace yvn::dev
