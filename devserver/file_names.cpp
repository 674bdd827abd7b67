#include "file_names.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace yvn::dev {

namespace {
constexpr qsizetype kMaxFileNameLength = 120;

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
    cleaned = cleaned.trimmed();
    while (cleaned.startsWith(QLatin1Char('.')))
        cleaned.remove(0, 1);
    if (cleaned.size() > kMaxFileNameLength)
        cleaned.truncate(cleaned.at(kMaxFileNameLength - 1).isHighSurrogate()
                             ? kMaxFileNameLength - 1
                             : kMaxFileNameLength);
    // Windows drops trailing dots and spaces, which would make two names one.
    while (cleaned.endsWith(QLatin1Char('.')) || cleaned.endsWith(QLatin1Char(' ')))
        cleaned.chop(1);
    if (isReservedDeviceName(cleaned))
        cleaned.prepend(QLatin1Char('_'));
    if (cleaned.isEmpty())
        return QStringLiteral("附件");
    return cleaned;
}

} // namespace yvn::dev
