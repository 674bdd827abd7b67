#pragma once

#include <QHostAddress>
#include <QString>

namespace yvn::dev {

struct ServerContext;

// E-mail verification codes for registration and password reset. This server
// sends no mail: a code goes to its log (and to ServerContext::codeIssued). Codes are six
// digits, valid for ten minutes, stored only as salted digests, spent on first use and
// dropped after five wrong tries. A code belongs to its purpose, address and account name: a
// new request replaces only the code of the same three. Requests are rate-limited per address
// and requester together, and per requester.
class VerificationCodes {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr qint64 kResendSeconds = 60;
    static constexpr int kPerIdentityPerHour = 5;
    static constexpr int kPerRequesterPerHour = 20;

    explicit VerificationCodes(ServerContext& context);

    // Whether a request gets a code. A request that gets none (a reset for a name and address
    // that do not match, a registration for an address that already has an account) is
    // answered and counted like any other, so the answers do not reveal which accounts exist.
    enum class Delivery { Send, AccountMismatch, AddressTaken };

    // Records a request and, with Delivery::Send, creates and "sends" a code. The limits count
    // per address and requester together (besides per requester), so that nobody can use up
    // someone else's requests. Throws 429 when over a limit.
    void request(const QString& purpose, const QString& email, const QString& username,
                 const QHostAddress& requester, Delivery delivery);

    // Spends a matching live code; throws 400 otherwise.
    void consume(const QString& purpose, const QString& email, const QString& username,
                 const QString& code);

private:
    ServerContext& m_context;
};

} // namespace yvn::dev
