#pragma once

#include <QHostAddress>
#include <QString>

namespace yvn::dev {

struct ServerContext;

// E-mail verification codes for registration and password reset. This server
// sends no mail: a code goes to its log (and to ServerContext::codeIssued). Codes are six
// digits, valid for ten minutes, stored only as salted digests, spent on first use and
// dropped after five wrong tries; requests are rate-limited per address and per requester.
class VerificationCodes {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr qint64 kResendSeconds = 60;
    static constexpr int kPerIdentityPerHour = 5;
    static constexpr int kPerRequesterPerHour = 20;

    explicit VerificationCodes(ServerContext& context);

    // Records a request and, when `deliver` is set, creates and "sends" a code. A request
    // that does not deliver (a reset for a mismatched account) still counts for the limits,
    // so the answers do not reveal which accounts exist. Throws 429 when over a limit.
    void request(const QString& purpose, const QString& email, const QString& username,
                 const QHostAddress& requester, bool deliver);

    // Spends a matching live code; throws 400 otherwise.
    void consume(const QString& purpose, const QString& email, const QString& username,
                 const QString& code);

private:
    ServerContext& m_context;
};

} // namespace yvn::dev
