#pragma once

#include "app_export.h"
#include "platform/credential_store.h"

namespace yvn {

// The name of a key's entry in the system's store ("<service>/<key>" on Windows).
YVN_APP_EXPORT QString credentialEntryName(const QString& service, const QString& key);

// The system's secure store through qtkeychain: Windows Credential Manager, or the
// Secret Service on Linux. Nothing is ever written elsewhere when it fails. The preferences
// record which entries this program stored and removed (not their secrets), so that an entry
// known to be absent is answered without loading the store's client.
class YVN_APP_EXPORT KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Yorvane"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace yvn
