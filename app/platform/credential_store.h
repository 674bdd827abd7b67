#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// The per-user secure credential store (encrypted at rest). Failures throw.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, or none when the entry does not exist.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    // Removing a missing entry succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace yvn
