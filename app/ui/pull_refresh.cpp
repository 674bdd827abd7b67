/*
 * Watches the wheel events of a scroll area's viewport and runs the refresh callback for a
 * completed pull or a direct call, both under the same time limit.
 */
#include "ui/pull_refresh.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace yvn {

PullRefresh::PullRefresh(QScrollArea* area, std::function<void()> refresh)
    : QObject(area), m_area(area), m_refresh(std::move(refresh)) {
    area->viewport()->installEventFilter(this);
}

void PullRefresh::refreshNow() {
    trigger();
}

bool PullRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QScrollBar* bar = m_area->verticalScrollBar();
        // The filter runs before the viewport handles the event, so this is the position before
        // the step scrolls the list.
        const OverscrollGesture::Step step{qint64(wheel->timestamp()), wheel->angleDelta().y(),
                                           wheel->phase() == Qt::ScrollMomentum,
                                           bar->value() == bar->minimum()};
        if (m_gesture.feed(step))
            trigger();
    }
    return QObject::eventFilter(watched, event);
}

void PullRefresh::trigger() {
    // The timer is invalid until the first refresh, which therefore always passes. A refused call
    // does not extend the wait.
    if (m_last.isValid() && m_last.elapsed() < 1000)
        return;
    m_last.start();
    if (m_refresh)
        m_refresh();
}

} // namespace yvn
