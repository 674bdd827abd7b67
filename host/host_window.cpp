#include "host_window.h"

#include "first_frame_watcher.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QTimer>
#include <cstdio>

#if defined(Q_OS_WIN)
#include "windows/windows_host.h"
#endif

namespace yvn::host {

namespace {

// Lays out a hierarchy that has never been shown, parents before children, so that an
// offscreen frame looks like the one on screen.
void activateLayouts(QWidget* root) {
    root->ensurePolished();
    if (QLayout* layout = root->layout())
        layout->activate();
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (QLayout* layout = child->layout())
            layout->activate();
    }
}

} // namespace

HostWindow::HostWindow(EngineProject project, QString programDirectory)
    : m_project(std::move(project)), m_programDirectory(std::move(programDirectory)) {}

HostWindow::~HostWindow() {
    m_destructing = true;
    destroyWindow();
}

bool HostWindow::onCreated() {
    if (!TopLevelWindow::onCreated())
        return false;
    m_controller = ViewController::create(m_project, m_programDirectory, &m_startError);
    if (!m_controller) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fprintf(stderr, "%s\n", qPrintable(m_startError));
        std::fflush(stderr);
        return false;
    }
    QWidget* view = m_controller->view();
    view->resize(clientArea().size());
    attachContent(view);
    new FirstFrameWatcher(view, [this] {
        // A window closed before its first frame stays closed.
        if (!isCreated())
            return;
        emit firstFrame();
        showWindow();
    });
    // A first frame even when the application asks for none: the window stays hidden until
    // the application's own painting has run once, off screen.
    QTimer::singleShot(0, this, &HostWindow::renderFirstFrame);
    return true;
}

void HostWindow::renderFirstFrame() {
    QWidget* view = m_controller ? m_controller->view() : nullptr;
    if (!view || isVisible())
        return;
    // Polished and laid out as on screen, and painted off screen once, but only its top-left
    // pixel: the whole frame is painted when the window shows, and painting it twice would
    // cost the start its time and a window-sized image its memory.
    activateLayouts(view);
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    view->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
}

void HostWindow::onDestroying() {
    if (!m_controller)
        return;
    std::shared_ptr<ViewController> controller(std::move(m_controller));
    if (QWidget* view = controller->view())
        view->hide();
    if (m_destructing || !QCoreApplication::instance()) {
        controller.reset();
    } else {
        // The close may come from inside the application's own code: it is torn down once
        // that code has returned, before the posted quit is handled.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [controller]() mutable { controller.reset(); },
            Qt::QueuedConnection);
    }
    TopLevelWindow::onDestroying();
}

void HostWindow::reloadSystemFonts() {
    // Qt 6.4 has no public call to re-scan the installed fonts. What the host can do is make
    // every widget resolve its font again and repaint, so substitutes Qt picks afresh show.
    for (QWidget* widget : QApplication::allWidgets()) {
        QEvent change(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(widget, &change);
        widget->update();
    }
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#if defined(Q_OS_WIN)
    if (eventType == "windows_generic_MSG" &&
        win::classifyMessage(message) == win::HostMessage::FontChanged)
        reloadSystemFonts();
#endif
    return TopLevelWindow::nativeEvent(eventType, message, result);
}

} // namespace yvn::host
