#pragma once

#include "app_export.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

class CredentialStore;

// The session scope of an API base: "local-launcher" for the address the local launcher
// handed over, otherwise the base's origin.
YVN_APP_EXPORT QString sessionScope(const QString& base, const std::optional<QString>& launch);
// "yvn_session_" + base64url(UTF-8 scope) without "=" padding.
YVN_APP_EXPORT QString sessionEntryKey(const QString& scope);

// Bearer tokens kept per session scope in the system's secure credential store.
class YVN_APP_EXPORT SecureSessionStore {
public:
    // Uses the registered platform store unless one is given.
    explicit SecureSessionStore(CredentialStore* store = nullptr);

    QCoro::Task<std::optional<QString>> read(QString scope);
    QCoro::Task<> write(QString scope, QString token);
    QCoro::Task<> remove(QString scope);

private:
    CredentialStore& store();
    CredentialStore* m_store;
};

} // namespace yvn
