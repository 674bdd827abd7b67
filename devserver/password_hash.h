#pragma once

#include <QByteArray>
#include <QString>

namespace yvn::dev {

// Salted slow hashes for passwords: PBKDF2-HMAC-SHA256 built on QtCore alone.
// Stored form: "pbkdf2_sha256$<iterations>$<salt base64>$<hash base64>".
namespace PasswordHash {

QString make(const QString& password, int iterations);
bool verify(const QString& password, const QString& stored);
// Spends about the time of one verification, so an unknown account answers as slowly as a
// known one.
void burnTime(const QString& password, int iterations);

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int length);
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace PasswordHash

// Random texts from the system's secure source.
QByteArray secureRandomBytes(int count);
QString secureRandomToken(int byteCount = 32); // base64url without padding
QString sha256Hex(const QByteArray& data);

} // namespace yvn::dev
