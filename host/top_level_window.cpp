#include "top_level_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <limits>
#include <utility>

#if defined(Q_OS_WIN)
#include "windows/windows_host.h"
#elif defined(YVN_HOST_HAS_XCB)
#include "linux/x11_window.h"
#endif

namespace yvn::host {

namespace {

std::optional<bool> s_desktopPrefersDark;

#if defined(YVN_HOST_HAS_XCB)
void* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? static_cast<void*>(x11->connection()) : nullptr;
}
#endif

#if !defined(Q_OS_WIN)
QScreen* screenNearest(QPoint point) {
    if (QScreen* exact = QGuiApplication::screenAt(point))
        return exact;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const qint64 dx = std::max(
            {qint64(area.left()) - point.x(), qint64(0), qint64(point.x()) - area.right()});
        const qint64 dy = std::max(
            {qint64(area.top()) - point.y(), qint64(0), qint64(point.y()) - area.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}
#endif

} // namespace

unsigned dpiNearest(QPoint logicalPoint) {
#if defined(Q_OS_WIN)
    return win::dpiForNearestMonitor(logicalPoint.x(), logicalPoint.y());
#else
    // Qt's device pixel ratio is the monitor's scale; 96 DPI is 100 %.
    QScreen* screen = screenNearest(logicalPoint);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return unsigned(std::lround(ratio * kBaseDpi));
#endif
}

TopLevelWindow::TopLevelWindow() {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TopLevelWindow::~TopLevelWindow() {
    destroyWindow();
}

void TopLevelWindow::setDesktopPrefersDark(std::optional<bool> dark) {
    s_desktopPrefersDark = dark;
}

std::optional<bool> TopLevelWindow::desktopPrefersDark() {
    return s_desktopPrefersDark;
}

bool TopLevelWindow::createWindow(const QString& title, QPoint origin, QSize size) {
    if (m_created)
        destroyWindow();
    m_dpi = dpiNearest(origin);
    m_physical = scaleToPhysical(origin.x(), origin.y(), size.width(), size.height(), m_dpi);
    setWindowTitle(title);
    resize(size);
    if (!winId())
        return false;
    m_created = true;
    // Moved only once the native window exists: a move before that is kept as pending
    // "position includes the frame" and applied again when the window is first shown,
    // which would shift it by the frame from where it was placed. Qt keeps the logical
    // geometry; the native placement below makes it exact in device pixels, truncated the
    // same way on every platform.
    move(origin);
#if defined(Q_OS_WIN)
    win::setProgramIcon(reinterpret_cast<void*>(winId()));
#endif
    placeNatively();
    applySystemTheme();
    return onCreated();
}

void TopLevelWindow::placeNatively() {
#if defined(Q_OS_WIN)
    win::placeWindow(reinterpret_cast<void*>(winId()), m_physical.x, m_physical.y, m_physical.width,
                     m_physical.height);
#elif defined(YVN_HOST_HAS_XCB)
    if (void* connection = x11Connection())
        x11::placeWindow(connection, std::uint32_t(winId()), m_physical);
#endif
}

std::optional<PhysicalRect> TopLevelWindow::nativeGeometry() const {
#if defined(YVN_HOST_HAS_XCB)
    if (void* connection = x11Connection(); connection && m_created)
        return x11::windowGeometry(connection, std::uint32_t(winId()));
#endif
    return std::nullopt;
}

bool TopLevelWindow::showWindow() {
    const bool wasVisible = isVisible();
    // Maximised once if it was last closed maximised; its normal place stays remembered.
    if (std::exchange(m_showMaximized, false))
        showMaximized();
    else
        showNormal();
    return wasVisible;
}

void TopLevelWindow::destroyWindow() {
    onDestroying();
    if (m_created) {
        m_created = false;
        hide();
    }
}

void TopLevelWindow::attachContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    content->setGeometry(clientArea());
    content->show();
    content->setFocus();
}

QRect TopLevelWindow::clientArea() const {
    return rect();
}

void TopLevelWindow::applySystemTheme() {
    if (!m_created)
        return;
#if defined(Q_OS_WIN)
    switch (win::applySystemTheme(reinterpret_cast<void*>(winId()))) {
    case win::TitleBarTheme::Dark:
        m_darkTitleBar = true;
        break;
    case win::TitleBarTheme::Light:
        m_darkTitleBar = false;
        break;
    case win::TitleBarTheme::Unchanged:
        break;
    }
#else
    if (s_desktopPrefersDark) {
#if defined(YVN_HOST_HAS_XCB)
        if (void* connection = x11Connection())
            x11::setThemeVariant(connection, std::uint32_t(winId()), *s_desktopPrefersDark);
#endif
        m_darkTitleBar = s_desktopPrefersDark;
    }
#endif
    emit themeApplied();
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    rememberPlacement();
    destroyWindow();
    // Posted, so whatever was posted before (the application's shutdown) still runs first.
    if (m_quitOnClose)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TopLevelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(clientArea());
}

void TopLevelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt restores the focus inside the window by itself; the content takes it only when
    // nothing inside holds it yet.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_content &&
        !focusWidget())
        m_content->setFocus();
}

void TopLevelWindow::closeOnRequest() {
    // Qt drops the window system's close request while a modal dialog blocks this window,
    // yet the main window's close button must end the program whatever is open over it. A
    // close of our own passes the modality check; queued, so it runs outside the native
    // event handling.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWindow* handle = windowHandle(); handle && m_created)
                handle->close();
        },
        Qt::QueuedConnection);
}

bool TopLevelWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#if defined(Q_OS_WIN)
    if (eventType == "windows_generic_MSG") {
        switch (win::classifyMessage(message)) {
        case win::HostMessage::ColourisationChanged:
            applySystemTheme();
            break;
        case win::HostMessage::CloseRequested:
            closeOnRequest();
            *result = 0;
            return true;
        case win::HostMessage::FontChanged:
        case win::HostMessage::Other:
            break;
        }
    }
#elif defined(YVN_HOST_HAS_XCB)
    if (eventType == "xcb_generic_event_t") {
        if (void* connection = x11Connection();
            connection && x11::isCloseRequest(connection, message)) {
            closeOnRequest();
            return true;
        }
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

} // namespace yvn::host
