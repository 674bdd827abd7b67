#pragma once

#include "engine_project.h"
#include "top_level_window.h"
#include "view_controller.h"

#include <memory>

namespace yvn::host {

// The main window: runs the application library inside itself and becomes visible only
// once the application has painted its first frame.
class HostWindow : public TopLevelWindow {
    Q_OBJECT
public:
    HostWindow(EngineProject project, QString programDirectory);
    ~HostWindow() override;

    // Why the application could not be started, after a failed createWindow().
    QString startError() const { return m_startError; }

signals:
    // The application's first frame is done; the window is about to be shown.
    void firstFrame();

protected:
    bool onCreated() override;
    void onDestroying() override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void renderFirstFrame();
    void reloadSystemFonts();

    EngineProject m_project;
    QString m_programDirectory;
    std::unique_ptr<ViewController> m_controller;
    QString m_startError;
    bool m_destructing = false;
};

} // namespace yvn::host
