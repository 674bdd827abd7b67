/*
 * Builds the description of the application library to load, choosing its file name at compile
 * time.
 */
#include "engine_project.h"

#include <QDir>

namespace yvn::host {

QString applicationLibraryName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("app.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libapp.dylib");
#else
    return QStringLiteral("libapp.so");
#endif
}

EngineProject engineProjectFor(const QString& dataDirectory, QStringList arguments) {
    EngineProject project;
    // "data" gives data/libapp.so on Linux and data\app.dll on Windows.
    project.libraryPath =
        QDir::toNativeSeparators(dataDirectory + QLatin1Char('/') + applicationLibraryName());
    project.arguments = std::move(arguments);
    return project;
}

} // namespace yvn::host
