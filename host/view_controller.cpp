#include "view_controller.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace yvn::host {

namespace {

using CreateRootView = QWidget* (*)(const QStringList*);

constexpr const char* kDefaultEntry = "yvnCreateRootView";
constexpr const char* kRegisterEntry = "yvnRegisterComponent";
constexpr const char* kReleaseEntry = "yvnReleaseComponents";

} // namespace

const QStringList& ViewController::componentNames() {
    static const QStringList names{QStringLiteral("audio_player"),
                                   QStringLiteral("file_dialogs"),
                                   QStringLiteral("secure_credential_store"),
                                   QStringLiteral("location"),
                                   QStringLiteral("audio_recorder"),
                                   QStringLiteral("url_launcher")};
    return names;
}

std::unique_ptr<ViewController> ViewController::create(const EngineProject& project,
                                                       const QString& programDirectory,
                                                       QString* error) {
    std::unique_ptr<ViewController> controller(new ViewController);
    const QString path =
        QDir(programDirectory).absoluteFilePath(QDir::fromNativeSeparators(project.libraryPath));
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // The full file name, so QLibrary never tries other names beside the one we ship.
    controller->m_library = std::make_unique<QLibrary>(path);
    if (!controller->m_library->load()) {
        *error = controller->m_library->errorString();
        return nullptr;
    }
    const QByteArray entry =
        project.entryPoint.isEmpty() ? QByteArray(kDefaultEntry) : project.entryPoint.toUtf8();
    auto create = reinterpret_cast<CreateRootView>(controller->m_library->resolve(entry));
    controller->m_register =
        reinterpret_cast<RegisterComponent>(controller->m_library->resolve(kRegisterEntry));
    if (!create || !controller->m_register) {
        *error = QStringLiteral("%1 lacks %2 or %3")
                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(entry),
                          QString::fromUtf8(kRegisterEntry));
        return nullptr;
    }
    // Components come before the view: the application may reach for them while it builds.
    // All six are needed; without one the program does not start.
    const QStringList unknown = controller->registerComponents();
    if (!unknown.isEmpty()) {
        *error = QStringLiteral("%1 cannot register %2")
                     .arg(QDir::toNativeSeparators(path), unknown.join(QLatin1String(", ")));
        return nullptr;
    }
    try {
        controller->m_view = create(&project.arguments);
    } catch (const std::exception& failure) {
        *error = QStringLiteral("the application failed while building its view: %1")
                     .arg(QString::fromLocal8Bit(failure.what()));
        return nullptr;
    } catch (...) {
        *error = QStringLiteral("the application failed while building its view");
        return nullptr;
    }
    if (!controller->m_view) {
        *error = QStringLiteral("the application built no view");
        return nullptr;
    }
    return controller;
}

ViewController::~ViewController() {
    // The library stays loaded: objects it made may still be referenced by Qt until exit.
    delete m_view.data();
    // The components (credential store, location, audio) go while the application object
    // still exists, never in the static destructors after it.
    using ReleaseComponents = void (*)();
    if (m_library && m_library->isLoaded()) {
        if (auto release = reinterpret_cast<ReleaseComponents>(m_library->resolve(kReleaseEntry)))
            release();
    }
}

QStringList ViewController::registerComponents() {
    QStringList unknown;
    for (const QString& name : componentNames()) {
        if (!m_register(name.toUtf8().constData()))
            unknown.append(name);
    }
    return unknown;
}

} // namespace yvn::host
