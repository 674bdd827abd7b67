#pragma once

#include "app_export.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

class CredentialStore;

// The session scope of an API base: "local-launcher" for the address the local launcher
// handed over (so every launcher port shares one entry), otherwise the base's origin.
YVN_APP_EXPORT QString sessionScope(const QString& base, const std::optional<QString>& launch);
// "yvn_session_" + base64url(UTF-8 scope) with every "=" removed.
YVN_APP_EXPORT QString sessionEntryKey(const QString& scope);

// Bearer tokens kept per session scope in the system's secure credential store. The token
// is never written anywhere else: a store that fails makes the operation fail.
class YVN_APP_EXPORT SecureSessionStore {
public:
    // Uses the platform's registered credential store unless one is given.
    explicit SecureSessionStore(CredentialStore* store = nullptr);

    // The stored token, or none when the scope has no entry.
    QCoro::Task<std::optional<QString>> read(QString scope);
    QCoro::Task<> write(QString scope, QString token);
    // Removing a missing entry succeeds; failures of the store itself pass through.
    QCoro::Task<> remove(QString scope);

private:
    CredentialStore& store();
    CredentialStore* m_store;
};

} // namespace yvn
