#pragma once

#include <QString>
#include <QVariantList>

namespace yvn::dev {

// LIKE pattern for a free-text search, with the wildcard characters of the text escaped
// (used with ESCAPE '\').
inline QString likePattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// "?, ?, ?" for a list of bound values.
inline QString placeholders(qsizetype count) {
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

constexpr int kMaxSearchLength = 100;

} // namespace yvn::dev
