#include "file_names.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace yvn::dev {

namespace {
constexpr qsizetype kMaxFileNameLength = 120;

// At most the length limit, never half of a character, and no trailing dots or spaces:
// Windows drops those, which would make two names one. Other white space goes too, as the
// cut may bare some that the trimming before it never saw.
void cutToLength(QString& name) {
    if (name.size() > kMaxFileNameLength)
        name.truncate(name.at(kMaxFileNameLength - 1).isHighSurrogate() ? kMaxFileNameLength - 1
                                                                        : kMaxFileNameLength);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
}

bool isReservedDeviceName(const QString& name) {
    // Windows refuses these names whatever the extension: "CON.txt" is the console too.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}
} // namespace

QString safeFileName(const QString& name) {
    QString last = name;
    const qsizetype cut =
        std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        last = last.mid(cut + 1);
    QString cleaned;
    cleaned.reserve(last.size());
    for (const QChar c : std::as_const(last)) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        cleaned.append(c);
    }
    // Spaces the leading dots had hidden go as well (". .name" becomes "name"), so that a
    // reduced name reduces to itself.
    cleaned = cleaned.trimmed();
    while (cleaned.startsWith(QLatin1Char('.')))
        cleaned = cleaned.mid(1).trimmed();
    cutToLength(cleaned);
    if (isReservedDeviceName(cleaned)) {
        // The mark must not take the name over the limit.
        cleaned.prepend(QLatin1Char('_'));
        cutToLength(cleaned);
    }
    if (cleaned.isEmpty())
        return QStringLiteral("附件");
    return cleaned;
}

} // namespace yvn::dev
