/*
 * Searches files for a secret in the many byte forms it can take when written out. textSecretForms
 * and tokenForms turn the secret into a list of named byte patterns, with add keeping the list
 * free of empty and repeated ones. findSecrets walks the files that filesUnder collects and hands
 * each one's content to findSecretsIn, which counts every pattern. The hits carry the name of a
 * form and not its bytes, so the text from describeHits does not repeat the secret.
 */
#include "secret_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace yvn::test {

namespace {

// The first name given to a pattern wins: for a secret of plain ASCII letters the percent-encoded
// and JSON forms equal the UTF-8 one and are left out. An empty pattern would match in any
// content.
void add(QList<SecretForm>& forms, const QString& name, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    for (const SecretForm& form : forms)
        if (form.bytes == bytes)
            return;
    forms.append({name, bytes});
}

// "A" becomes 41 00 in little-endian order and 00 41 in big-endian. No byte order mark is added,
// so the pattern also matches in the middle of a text.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

QByteArray jsonEscaped(const QString& text, bool upperHex) {
    QByteArray escaped;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\') {
            escaped.append(char(c.unicode()));
        } else {
            const QByteArray hex = QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            escaped.append("\\u").append(upperHex ? hex.toUpper() : hex);
        }
    }
    return escaped;
}

QByteArray lowerPercentHex(QByteArray encoded) {
    // A literal percent sign is itself encoded as %25, so each '%' here starts an escape: %2F
    // becomes %2f and the letters outside escapes keep their case.
    for (qsizetype i = 0; i + 2 < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            encoded[i + 1] = char(QChar::toLower(uint(encoded[i + 1])));
            encoded[i + 2] = char(QChar::toLower(uint(encoded[i + 2])));
        }
    }
    return encoded;
}

// The characters of the base64 text of `bytes` that depend on nothing but `bytes`, when they
// start `offset` bytes into a longer encoded run.
QByteArray base64Within(const QByteArray& bytes, int offset, QByteArray::Base64Options options) {
    const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64(options);
    // Each character holds 6 bits, so the start rounds up and the end rounds down to drop
    // characters shared with neighbouring bytes or padding. Four bytes at offset 1 give first = 13
    // / 6 = 2 and end = 40 / 6 = 6: characters 2 to 5 remain.
    const qsizetype first = (8 * offset + 5) / 6;
    const qsizetype end = 8 * (offset + bytes.size()) / 6;
    return end > first ? encoded.mid(first, end - first) : QByteArray();
}

} // namespace

QList<SecretForm> textSecretForms(const QString& label, const QString& secret) {
    QList<SecretForm> forms;
    const QByteArray utf8 = secret.toUtf8();
    add(forms, label, utf8);
    add(forms, label + QStringLiteral(" (UTF-16LE)"), utf16(secret, true));
    add(forms, label + QStringLiteral(" (UTF-16BE)"), utf16(secret, false));
    const QByteArray percent = QUrl::toPercentEncoding(secret);
    add(forms, label + QStringLiteral(" (percent-encoded)"), percent);
    add(forms, label + QStringLiteral(" (percent-encoded, lower-case)"), lowerPercentHex(percent));
    add(forms, label + QStringLiteral(" (JSON \\u escapes)"), jsonEscaped(secret, false));
    add(forms, label + QStringLiteral(" (JSON \\U escapes)"), jsonEscaped(secret, true));
    // Base64 turns three bytes into four characters, so these three offsets cover every alignment
    // the secret can have inside a longer encoded run.
    for (int offset = 0; offset < 3; ++offset) {
        add(forms, label + QStringLiteral(" (base64 at %1)").arg(offset),
            base64Within(utf8, offset, QByteArray::Base64Encoding));
        add(forms, label + QStringLiteral(" (base64url at %1)").arg(offset),
            base64Within(utf8, offset, QByteArray::Base64UrlEncoding));
    }
    add(forms, label + QStringLiteral(" (hex)"), utf8.toHex());
    return forms;
}

QList<SecretForm> tokenForms(const QString& label, const QString& token, int pieceLength) {
    QList<SecretForm> forms = textSecretForms(label, token);
    // Decoding is strict, so a token with a character outside the base64url alphabet gets no
    // decoded forms. Nor does a short one: 20 characters decode to 15 bytes, below the limit of
    // 16.
    const auto decoded = QByteArray::fromBase64Encoding(
        token.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() >= 16) {
        add(forms, label + QStringLiteral(" (decoded bytes)"), decoded.decoded);
        add(forms, label + QStringLiteral(" (decoded bytes, hex)"), decoded.decoded.toHex());
        add(forms, label + QStringLiteral(" (decoded bytes, standard base64)"),
            base64Within(decoded.decoded, 0, QByteArray::Base64Encoding));
    }
    const QByteArray text = token.toUtf8();
    // The window moves one character at a time, so a fragment of pieceLength characters is found
    // wherever it was cut from. Ten characters with a length of 8 give 1-8, 2-9 and 3-10; a
    // shorter token gives none.
    for (qsizetype at = 0; at + pieceLength <= text.size(); ++at)
        add(forms, label + QStringLiteral(" (characters %1-%2)").arg(at + 1).arg(at + pieceLength),
            text.mid(at, pieceLength));
    return forms;
}

QStringList filesUnder(const QStringList& places) {
    QStringList files;
    QSet<QString> seen;
    auto take = [&](const QString& path) {
        // The canonical path recognises a file reached twice, as when a directory and a file in it
        // are both listed; the path reported is the one it was first reached by.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !seen.contains(canonical)) {
            seen.insert(canonical);
            files << path;
        }
    };
    for (const QString& place : places) {
        const QFileInfo info(place);
        // Tested before isFile, which follows links and would accept one that points to a file.
        if (info.isSymLink())
            continue;
        if (info.isFile()) {
            take(place);
            continue;
        }
        QDirIterator it(place, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            take(it.next());
    }
    files.sort();
    return files;
}

QList<SecretHit> findSecrets(const QStringList& places, const QList<SecretForm>& forms) {
    QList<SecretHit> hits;
    for (const QString& path : filesUnder(places)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be read could hold anything.
            hits.append({path, QStringLiteral("<unreadable: %1>").arg(file.errorString()), 1});
            continue;
        }
        // The whole content is searched at once, so no match can be split between two reads.
        hits += findSecretsIn(path, file.readAll(), forms);
    }
    return hits;
}

QList<SecretHit> findSecretsIn(const QString& name, const QByteArray& content,
                               const QList<SecretForm>& forms) {
    QList<SecretHit> hits;
    for (const SecretForm& form : forms) {
        // Forms are counted separately, so one complete token in a file also produces a hit for
        // each of its pieces.
        if (const qsizetype count = content.count(form.bytes); count > 0)
            hits.append({name, form.name, count});
    }
    return hits;
}

QString describeHits(const QList<SecretHit>& hits) {
    QStringList lines;
    for (const SecretHit& hit : hits)
        lines << QStringLiteral("%1: %2 × %3").arg(hit.file, hit.form).arg(hit.count);
    return lines.join(QLatin1Char('\n'));
}

} // namespace yvn::test
