/*
 * Finds Qt's Chinese catalog and installs it for the whole application. The folder depends on the
 * platform, and both functions expect the application object to exist already.
 */
#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace yvn {

QString qtTranslationsFolder() {
#if defined(Q_OS_WIN)
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

bool installQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    // Until release, a failed load deletes the translator on return. Afterwards the application
    // owns it as parent, since installTranslator does not take ownership. A failure is not
    // remembered, so a later call tries again.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString folder = qtTranslationsFolder();
    // The system keeps one catalog per Qt module; Qt's deployment tools merge the modules a
    // program uses into one qt_zh_CN.qm.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) &&
        !translator->load(QStringLiteral("qt_zh_CN"), folder)) {
        std::fprintf(stderr,
                     "Qt's Chinese texts (qtbase_zh_CN.qm) are missing in %s; its "
                     "menus and dialogs stay English.\n",
                     qPrintable(folder));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
    return true;
}

} // namespace yvn
