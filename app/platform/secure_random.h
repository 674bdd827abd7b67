#pragma once

#include <QByteArray>

namespace yvn {

// Cryptographically secure random bytes.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    virtual QByteArray bytes(int count) = 0;
};

class SystemSecureRandom : public SecureRandom {
public:
    QByteArray bytes(int count) override;
};

} // namespace yvn
