/*
 * Reports the host window's life as text lines and can close it after a delay. The reporter is a
 * child of the window and learns of events in two ways: the window's signals for first frame and
 * theme, and an event filter for show, paint and close. The show count ties them together, since
 * paints matter only after the first show, and the first show alone starts the close timer.
 */
#include "host_report.h"

#include "host_window.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace yvn::host {

namespace {

QString rectText(const PhysicalRect& rect) {
    return QStringLiteral("%1,%2,%3x%4").arg(rect.x).arg(rect.y).arg(rect.width).arg(rect.height);
}

} // namespace

HostReport* HostReport::attachIfRequested(HostWindow* window) {
    const bool print = qEnvironmentVariableIntValue("YVN_HOST_REPORT") == 1;
    bool ok = false;
    // ok stays false when the variable is unset or not a whole number. With a delay of 500 and no
    // print request, a reporter is still made: it closes the window but writes nothing.
    const int closeAfter = qEnvironmentVariableIntValue("YVN_HOST_CLOSE_AFTER_MS", &ok);
    if (!print && !ok)
        return nullptr;
    // -1 stands for no timed close; the show handler starts its timer only from 0 upwards.
    return new HostReport(window, print, ok ? closeAfter : -1);
}

HostReport::HostReport(HostWindow* window, bool print, int closeAfterMs)
    : QObject(window), m_window(window), m_print(print), m_closeAfterMs(closeAfterMs) {
    window->installEventFilter(this);
    connect(window, &HostWindow::firstFrame, this,
            [this] { this->print(QStringLiteral("first-frame %1").arg(windowState())); });
    connect(window, &HostWindow::themeApplied, this, [this] {
        const auto dark = m_window->darkTitleBar();
        this->print(QStringLiteral("theme dark=%1")
                        .arg(dark ? QString::number(int(*dark)) : QStringLiteral("unknown")));
    });
}

QString HostReport::windowState() const {
    QString state =
        QStringLiteral("visible=%1 exposed=%2")
            .arg(int(m_window->isVisible()))
            .arg(int(m_window->windowHandle() && m_window->windowHandle()->isExposed()));
    return state;
}

void HostReport::print(const QString& line) const {
    if (!m_print)
        return;
    std::fprintf(stdout, "yvn-host %s\n", line.toUtf8().constData());
    // Flushed per line, so a program reading through a pipe sees each event as it happens.
    std::fflush(stdout);
}

bool HostReport::eventFilter(QObject* watched, QEvent* event) {
    // Painting before the first show is off screen and does not count.
    if (event->type() == QEvent::Paint && m_shown > 0 && !m_painted) {
        m_painted = true;
        // Queued: the line comes once the whole frame on screen has been painted.
        QMetaObject::invokeMethod(
            this, [this] { print(QStringLiteral("painted")); }, Qt::QueuedConnection);
    }
    // The filter also sits on the child widgets, but only for their paints; a child's own show or
    // close must not be reported as the window's.
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show: {
        ++m_shown;
        const auto native = m_window->nativeGeometry();
        print(
            QStringLiteral("shown count=%1 title=%2 frame=%3,%4 client=%5x%6 dpi=%7 physical=%8%9")
                .arg(m_shown)
                .arg(m_window->windowTitle())
                .arg(m_window->frameGeometry().x())
                .arg(m_window->frameGeometry().y())
                .arg(m_window->width())
                .arg(m_window->height())
                .arg(m_window->creationDpi())
                .arg(rectText(m_window->physicalPlacement()))
                .arg(native ? QStringLiteral(" native=") + rectText(*native) : QString()));
        // The window's own frame may be covered by its content: watch both for the first
        // paint on screen.
        if (m_shown == 1) {
            for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->installEventFilter(this);
        }
        if (m_closeAfterMs >= 0 && m_shown == 1) {
            QTimer::singleShot(m_closeAfterMs, this, [this] {
                // The path of the close button: a close request from the window system.
                if (QWindow* handle = m_window->windowHandle())
                    handle->close();
            });
        }
        break;
    }
    case QEvent::Close:
        print(QStringLiteral("closed"));
        break;
    default:
        break;
    }
    // Events are only observed, so each one goes on to its receiver.
    return false;
}

} // namespace yvn::host
