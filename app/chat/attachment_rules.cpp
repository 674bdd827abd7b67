#include "chat/attachment_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace yvn {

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

qint64 roundedUp(const QJsonValue& value, double unit) {
    if (!value.isDouble() || value.toDouble() <= 0)
        return 0;
    // The number comes from the peer: one past what qint64 holds has no defined conversion,
    // so the count stops at 2^53.
    return qint64(std::min(std::ceil(value.toDouble() / unit), 9007199254740992.0));
}

} // namespace

QString attachmentIdText(const QJsonValue& id) {
    if (id.isDouble()) {
        const double number = id.toDouble();
        if (number == std::floor(number) && std::fabs(number) < 9007199254740992.0)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    if (id.isString())
        return id.toString();
    return {};
}

bool isPlainAttachmentId(const QString& id) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(id).hasMatch();
}

QString fileRowLabel(const QJsonObject& attachment) {
    const QJsonValue name = attachment.value(QStringLiteral("filename"));
    const QString text = name.isString() ? name.toString() : QString();
    // One pass over the pattern: a second arg() would also replace a "%1" or "%2" in the
    // peer's name.
    return QStringLiteral("%1 · %2KB")
        .arg(text, QString::number(roundedUp(attachment.value(QStringLiteral("size")), 1024)));
}

QString voiceButtonLabel(const QJsonObject& attachment) {
    return QStringLiteral("播放语音 · %1秒")
        .arg(roundedUp(attachment.value(QStringLiteral("duration_seconds")), 1));
}

QString safeAttachmentFileName(const QString& name) {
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
    // Device names stay devices whatever the extension ("NUL.txt" is the null device).
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(cleaned).hasMatch()) {
        // The mark must not take the name over the limit.
        cleaned.prepend(QLatin1Char('_'));
        cutToLength(cleaned);
    }
    if (cleaned.isEmpty())
        return QStringLiteral("附件");
    return cleaned;
}

} // namespace yvn
