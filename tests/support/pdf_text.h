#pragma once

#include <QProcess>
#include <QString>

namespace yvn::test {

// The text of a PDF as poppler's pdftotext reads it (scripts/lib.sh installs poppler-utils);
// empty when the file cannot be read as a PDF.
inline QString pdfText(const QString& path) {
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!extract.waitForFinished(30000) || extract.exitStatus() != QProcess::NormalExit ||
        extract.exitCode() != 0)
        return {};
    return QString::fromUtf8(extract.readAllStandardOutput());
}

} // namespace yvn::test
