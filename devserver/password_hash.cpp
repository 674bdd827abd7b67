/*
 * Turns passwords into self-describing stored hashes and checks them, and supplies random bytes,
 * tokens and digests. Making, verifying and time burning all run the same key derivation, which
 * repeats an HMAC whose pads are prepared once per password. A stored text carries its own
 * iteration count, salt and hash, so verification needs no outside settings.
 */
#include "password_hash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace yvn::dev {

namespace {

constexpr int kBlock = 64; // SHA-256 block size

// HMAC with the key pads prepared once; PBKDF2 calls it hundreds of thousands of times.
class HmacSha256 {
public:
    // Keys over 64 bytes are first hashed to 32; shorter ones are filled with zeros, so both pads
    // are exactly one block long.
    explicit HmacSha256(QByteArray key) {
        if (key.size() > kBlock)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(kBlock, '\0');
        m_inner.resize(kBlock);
        m_outer.resize(kBlock);
        for (int i = 0; i < kBlock; ++i) {
            m_inner[i] = char(key[i] ^ 0x36);
            m_outer[i] = char(key[i] ^ 0x5c);
        }
    }

    // Hashes the outer pad with the digest of inner pad and message. The hash object is reused
    // between calls, so one instance must not serve two threads at once.
    QByteArray operator()(const QByteArray& message) {
        m_hash.reset();
        m_hash.addData(m_inner);
        m_hash.addData(message);
        const QByteArray innerDigest = m_hash.result();
        m_hash.reset();
        m_hash.addData(m_outer);
        m_hash.addData(innerDigest);
        return m_hash.result();
    }

private:
    QByteArray m_inner;
    QByteArray m_outer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

const QString kScheme = QStringLiteral("pbkdf2_sha256");

} // namespace

namespace PasswordHash {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int length) {
    HmacSha256 hmac(password);
    QByteArray derived;
    // Each round yields 32 bytes and numbering starts at 1: a length of 40 takes two rounds, and
    // the 64 bytes are cut to 40.
    for (quint32 blockIndex = 1; derived.size() < length; ++blockIndex) {
        QByteArray first = salt;
        first.append(char((blockIndex >> 24) & 0xff));
        first.append(char((blockIndex >> 16) & 0xff));
        first.append(char((blockIndex >> 8) & 0xff));
        first.append(char(blockIndex & 0xff));
        QByteArray u = hmac(first);
        QByteArray block = u;
        // Taking the writable pointer detaches the block from u, with which it shared its bytes,
        // so the XOR below leaves the HMAC chain untouched.
        char* out = block.data();
        for (int i = 1; i < iterations; ++i) {
            u = hmac(u);
            const char* in = u.constData();
            for (qsizetype j = 0; j < block.size(); ++j)
                out[j] = char(out[j] ^ in[j]);
        }
        derived.append(block);
    }
    derived.truncate(length);
    return derived;
}

// Gathers the differences of all bytes instead of stopping at the first, so the time does not tell
// how much matched.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QString make(const QString& password, int iterations) {
    // Counts below 1 are raised because verify refuses them.
    iterations = qMax(1, iterations);
    const QByteArray salt = secureRandomBytes(16);
    const QByteArray hash = pbkdf2Sha256(password.toUtf8(), salt, iterations, 32);
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char('$'));
}

bool verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty expected hash would ask for zero derived bytes and so match every password.
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    // Count and length come from the stored text, so hashes made with another iteration count
    // still verify.
    const QByteArray actual =
        pbkdf2Sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    return constantTimeEquals(actual, expected);
}

// The result is dropped; the count should be that of the stored hashes, or the times will differ.
void burnTime(const QString& password, int iterations) {
    pbkdf2Sha256(password.toUtf8(), QByteArrayLiteral("yorvane-timing-pad"), qMax(1, iterations),
                 32);
}

} // namespace PasswordHash

QByteArray secureRandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->generate() & 0xff);
    return bytes;
}

// The default 32 bytes become 43 characters, the single padding sign being left out.
QString secureRandomToken(int byteCount) {
    return QString::fromLatin1(secureRandomBytes(byteCount).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace yvn::dev
