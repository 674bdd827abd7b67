#pragma once

#include <QString>
#include <QStringList>

namespace yvn::host {

// What the host needs to start the application: where its library lies, relative to the
// program's own directory, and what to hand to its entry. Qt carries its own Unicode
// tables and the application compiles its assets in, so the library is the only file.
struct EngineProject {
    QString libraryPath;
    // Empty: the library's default entry.
    QString entryPoint;
    QStringList arguments;
};

// The file name of the application library on this platform ("app.dll", "libapp.so").
QString applicationLibraryName();

// The project for the given data directory name, relative to the program's directory.
EngineProject engineProjectFor(const QString& dataDirectory, QStringList arguments);

} // namespace yvn::host
