#pragma once

#include "engine_project.h"

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace yvn::host {

// Runs the application library: loads it from the project's path at run time, registers
// the platform components with it and owns the root view it builds. Destroying the
// controller deletes the view, which shuts the application down.
class ViewController {
public:
    // The component names in the order the application expects them.
    static const QStringList& componentNames();

    // Null, with the reason in `error`, when the library cannot be loaded, does not take
    // every component or builds no view.
    static std::unique_ptr<ViewController> create(const EngineProject& project,
                                                  const QString& programDirectory, QString* error);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    QWidget* view() const { return m_view; }

private:
    ViewController() = default;
    // Registers every component by name; gives the names the library does not know.
    QStringList registerComponents();

    using RegisterComponent = bool (*)(const char*);
    std::unique_ptr<QLibrary> m_library;
    RegisterComponent m_register = nullptr;
    QPointer<QWidget> m_view;
};

} // namespace yvn::host
