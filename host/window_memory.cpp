// Remembering the main window's place between runs, in the preferences store the
// application uses. On Windows the values are the system's window placement (workspace
// coordinates, physical pixels) and the system places the window; elsewhere they are Qt's
// logical geometry of the client area.
#include "top_level_window.h"
#include "window_restore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#if defined(Q_OS_WIN)
#include "windows/windows_host.h"
#endif

namespace yvn::host {

namespace {

// The application's own preferences store (organisation and application "Yorvane").
QSettings preferences() {
    return QSettings(QStringLiteral("Yorvane"), QStringLiteral("Yorvane"));
}

const QString kGroup = QStringLiteral("window");

std::optional<RememberedWindow> readRemembered() {
    QSettings settings = preferences();
    settings.beginGroup(kGroup);
    if (!settings.contains(QStringLiteral("width")))
        return std::nullopt;
    RememberedWindow remembered;
    remembered.normal = WindowRect{settings.value(QStringLiteral("x")).toInt(),
                                   settings.value(QStringLiteral("y")).toInt(),
                                   settings.value(QStringLiteral("width")).toInt(),
                                   settings.value(QStringLiteral("height")).toInt()};
    remembered.maximized = settings.value(QStringLiteral("maximized")).toBool();
    remembered.monitor = settings.value(QStringLiteral("monitor")).toString().toStdString();
    if (!isUsableRemembered(remembered))
        return std::nullopt;
    return remembered;
}

void writeRemembered(const RememberedWindow& remembered) {
    QSettings settings = preferences();
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("x"), remembered.normal.x);
    settings.setValue(QStringLiteral("y"), remembered.normal.y);
    settings.setValue(QStringLiteral("width"), remembered.normal.width);
    settings.setValue(QStringLiteral("height"), remembered.normal.height);
    settings.setValue(QStringLiteral("maximized"), remembered.maximized);
    settings.setValue(QStringLiteral("monitor"), QString::fromStdString(remembered.monitor));
    settings.endGroup();
    settings.sync();
}

#if defined(Q_OS_WIN)
std::vector<MonitorArea> monitorAreas() {
    std::vector<MonitorArea> monitors;
    for (const win::MonitorWorkArea& area : win::monitorWorkAreas())
        monitors.push_back({area.name, WindowRect{area.left, area.top, area.right - area.left,
                                                  area.bottom - area.top}});
    return monitors;
}
#else
WindowRect toWindowRect(const QRect& rect) {
    return WindowRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

std::vector<MonitorArea> monitorAreas() {
    std::vector<MonitorArea> monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        monitors.push_back(
            {primary->name().toStdString(), toWindowRect(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            monitors.push_back(
                {screen->name().toStdString(), toWindowRect(screen->availableGeometry())});
    return monitors;
}
#endif

#if defined(Q_OS_WIN)
// Whether the window lies wholly inside the work area of the monitor it would be restored to.
bool fitsItsMonitor(const RememberedWindow& window) {
    const std::vector<MonitorArea> monitors = monitorAreas();
    return monitors.empty() || restoreWindow(window, monitors).normal == window.normal;
}
#endif

} // namespace

bool TopLevelWindow::restorePlacement() {
    if (!m_created)
        return false;
    m_remembersPlacement = true;
    std::optional<RememberedWindow> remembered = readRemembered();
#if defined(Q_OS_WIN)
    if (!remembered) {
        // The first start keeps the window as created where it fits; on a laptop's small
        // screen (1366 × 768 at 125 % has a work area of about 1366 × 728 physical pixels, less
        // than the 1600 × 900 of the created window) it is fitted to the work area like a
        // remembered place that no longer fits, title bar and task bar in reach.
        remembered = currentPlacement();
        if (!remembered || fitsItsMonitor(*remembered))
            return false;
    }
#else
    if (!remembered)
        return false; // the first start keeps the window as created
#endif
#if defined(Q_OS_WIN)
    const RestoredWindow restored = restoreWindow(*remembered, monitorAreas());
    const WindowRect& r = restored.normal;
    win::Placement placement;
    placement.left = r.x;
    placement.top = r.y;
    placement.right = r.x + r.width;
    placement.bottom = r.y + r.height;
    if (!win::applyPlacement(reinterpret_cast<void*>(winId()), placement))
        return false;
    m_physical = PhysicalRect{r.x, r.y, r.width, r.height};
#else
    const RestoredWindow restored = restoreWindow(*remembered, monitorAreas());
    const WindowRect& r = restored.normal;
    m_dpi = dpiNearest(QPoint(r.x, r.y));
    m_physical = scaleToPhysical(r.x, r.y, r.width, r.height, m_dpi);
    setGeometry(r.x, r.y, r.width, r.height);
    placeNatively();
#endif
    m_showMaximized = restored.maximized;
    return true;
}

std::optional<RememberedWindow> TopLevelWindow::currentPlacement() {
    RememberedWindow remembered;
#if defined(Q_OS_WIN)
    win::Placement placement;
    if (!win::readPlacement(reinterpret_cast<void*>(winId()), placement))
        return std::nullopt;
    remembered.normal = WindowRect{placement.left, placement.top, placement.right - placement.left,
                                   placement.bottom - placement.top};
    remembered.maximized = placement.maximized;
    remembered.monitor = placement.monitor;
#else
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : geometry();
    remembered.normal = toWindowRect(normal);
    remembered.maximized = maximized;
    if (QScreen* screen = this->screen())
        remembered.monitor = screen->name().toStdString();
#endif
    return remembered;
}

void TopLevelWindow::rememberPlacement() {
    if (!m_remembersPlacement || !m_created)
        return;
    const std::optional<RememberedWindow> remembered = currentPlacement();
    if (remembered && isUsableRemembered(*remembered))
        writeRemembered(*remembered);
}

} // namespace yvn::host
