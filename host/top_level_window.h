#pragma once

#include "dpi_scaling.h"
#include "window_restore.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace yvn::host {

// The program's top-level window: placed in logical pixels on the monitor nearest its
// origin, created hidden, holding one content widget over its whole client area, following
// the system's light or dark title bar, and ending the program when closed if asked to.
class TopLevelWindow : public QWidget {
    Q_OBJECT
public:
    TopLevelWindow();
    ~TopLevelWindow() override;

    // Creates the native window, hidden. False when it cannot be made or onCreated() refuses.
    bool createWindow(const QString& title, QPoint origin, QSize size);
    // Shows the window in its normal state; gives whether it was visible before.
    bool showWindow();
    // Runs onDestroying() and closes the native window.
    void destroyWindow();
    // Makes `content` the only child, covering the client area, with the keyboard focus.
    void attachContent(QWidget* content);
    QRect clientArea() const;
    // Reopens the window where the user left it last time (see window_memory.cpp), and from
    // now on remembers its place when it closes. False on a first start, when there is
    // nothing to restore and the window keeps the place it was created at (on Windows, unless
    // that place does not fit the monitor's work area).
    bool restorePlacement();
    void rememberPlacement();
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }

    bool isCreated() const { return m_created; }
    // What creation computed, for diagnostics: the monitor's DPI and the physical placement.
    unsigned creationDpi() const { return m_dpi; }
    PhysicalRect physicalPlacement() const { return m_physical; }
    // Whether the title bar was last set dark; none when the system tells no preference.
    std::optional<bool> darkTitleBar() const { return m_darkTitleBar; }
    // The window's geometry as the window system holds it, where it can be asked.
    std::optional<PhysicalRect> nativeGeometry() const;

    // The desktop's colour scheme as Qt reported it before the application set its own
    // palette (none when unknown). Used where the system has no setting of its own.
    static void setDesktopPrefersDark(std::optional<bool> dark);
    static std::optional<bool> desktopPrefersDark();

signals:
    void themeApplied();

protected:
    virtual bool onCreated() { return true; }
    virtual void onDestroying() {}
    void applySystemTheme();

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void placeNatively();
    // The window's place as it would be remembered now (none when Windows cannot tell).
    std::optional<RememberedWindow> currentPlacement();
    // Closes the window the way the close button does, also while a modal dialog is open.
    void closeOnRequest();

    QPointer<QWidget> m_content;
    bool m_quitOnClose = false;
    bool m_created = false;
    unsigned m_dpi = kBaseDpi;
    PhysicalRect m_physical;
    std::optional<bool> m_darkTitleBar;
    bool m_remembersPlacement = false;
    bool m_showMaximized = false;
};

// The DPI of the monitor nearest to a point given in logical pixels.
unsigned dpiNearest(QPoint logicalPoint);

} // namespace yvn::host
