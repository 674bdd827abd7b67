/*
 * Filters one widget's events until its first paint, then queues a single callback. The widget is
 * the parent, so destroying it early also drops the queued call.
 */
#include "first_frame_watcher.h"

#include <QEvent>
#include <QWidget>

namespace yvn::host {

FirstFrameWatcher::FirstFrameWatcher(QWidget* widget, std::function<void()> onFirstFrame)
    : QObject(widget), m_onFirstFrame(std::move(onFirstFrame)) {
    widget->installEventFilter(this);
}

bool FirstFrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        watched->removeEventFilter(this);
        // Queued: the callback runs after the whole frame (all children) has been painted.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The callback may destroy the widget and this watcher with it, so it runs from a
                // local copy and no member is touched afterwards.
                auto callback = std::move(m_onFirstFrame);
                deleteLater();
                if (callback)
                    callback();
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace yvn::host
