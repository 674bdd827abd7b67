// yorvane_client: the desktop host. Opens the main window, runs the application library
// from the "data" folder beside the program inside it, and ends when the window closes.
#include "command_line.h"
#include "engine_project.h"
#include "host_report.h"
#include "host_window.h"
#include "system_proxy.h"

#include <QApplication>
#include <QPalette>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(Q_OS_WIN)
#include "windows/windows_host.h"
#endif

namespace {

// The colour scheme the desktop handed Qt: dark when the window text is lighter than the
// window. Read before the application installs its own palette.
std::optional<bool> desktopPrefersDark(const QPalette& palette) {
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    if (window == text)
        return std::nullopt;
    return window < text;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt aborts with a core dump when it finds no display; say plainly what is missing instead.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}
#endif

// Runs the application from its creation to its end; everything it made is gone on return.
int run(int& qtArgc, char** qtArgv, const std::vector<std::string>& arguments) {
    using namespace yvn::host;
    QApplication application(qtArgc, qtArgv);
    // Only the main window ends the program; a dialog closing first must not.
    QApplication::setQuitOnLastWindowClosed(false);
    // Enterprise networks reach the backend through their proxy; set before the application
    // library creates any network object.
    followSystemProxy();
    TopLevelWindow::setDesktopPrefersDark(desktopPrefersDark(QGuiApplication::palette()));

    const EngineProject project = engineProjectFor(QStringLiteral("data"), toStringList(arguments));
    auto window = std::make_unique<HostWindow>(project, QCoreApplication::applicationDirPath());
    HostReport::attachIfRequested(window.get());
    if (!window->createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(1280, 720))) {
        window.reset();
        return 1;
    }
    window->restorePlacement();
    window->setQuitOnClose(true);
    const int code = QApplication::exec();
    // The view and the components go first, while the application object still exists.
    window.reset();
    return code;
}

// Ends the process once everything of ours has been torn down. The toolkit's exit-time
// destructors are skipped: Qt 6.4's PulseAudio engine, a global static, disconnects from the
// sound server without holding the lock of its own audio thread, which may be handling the
// server's last notices at that moment (the main loop then aborts with
// 'io_events_please_scan == 0'). Nothing of ours is left for them to flush.
[[noreturn]] void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
    using namespace yvn::host;
#if defined(Q_OS_WIN)
    win::attachConsole();
    // Balanced only when it took: uninitialising an apartment we never entered would end
    // the one the toolkit opens on this thread.
    const bool comApartment = win::initializeComApartment();
    const std::vector<std::string> arguments = win::commandLineArguments();
#else
    const std::vector<std::string> arguments = posixArguments(argc, argv);
#endif
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!displayAvailable()) {
        std::fputs("yorvane_client needs a graphical desktop: neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set.\nStart it from a desktop session, under a virtual "
                   "display (xvfb-run -a yorvane_client), or choose a Qt platform with "
                   "QT_QPA_PLATFORM.\n",
                   stderr);
        return 1;
    }
#endif

    // Qt sees none of the user's arguments: every one belongs to the application.
#if defined(Q_OS_WIN)
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    std::vector<std::string> qtArguments =
        toolkitArguments(argc > 0 && argv[0] ? argv[0] : "yorvane_client", windows,
                         qEnvironmentVariable("QT_QPA_PLATFORM"));
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());
    const int code = run(qtArgc, qtArgv.data(), arguments);
#if defined(Q_OS_WIN)
    // Last: the window, the application library's components and the toolkit's audio and
    // location back ends all used the apartment.
    if (comApartment)
        win::uninitializeCom();
#endif
    endProcess(code);
}
