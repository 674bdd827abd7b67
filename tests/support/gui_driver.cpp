#include "gui_driver.h"

#include <QInputMethodEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

namespace yvn::test {

namespace {

QPoint target(const QWidget* widget, QPoint pos) {
    return pos.isNull() ? widget->rect().center() : pos;
}

// Scrolls every scroll area around `widget` so that the point to click is in view. A user
// scrolls to what is drawn: pending layout passes (posted events) run first, so that a widget
// just built is scrolled to where it will be, not to where it was created.
void scrollIntoView(QWidget* widget, QPoint local) {
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QPoint inContent = widget->mapTo(area->widget(), local);
        area->ensureVisible(inContent.x(), inContent.y(), 8, 8);
    }
}

} // namespace

bool canClick(QWidget* widget, QPoint pos) {
    if (!widget || !widget->isVisible() || widget->rect().isEmpty())
        return false;
    const QPoint local = target(widget, pos);
    if (!widget->rect().contains(local))
        return false;
    QWidget* window = widget->window();
    QWidget* hit = window->childAt(widget->mapTo(window, local));
    if (widget == window)
        return !hit || widget->isAncestorOf(hit);
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

bool click(QWidget* widget, QPoint pos, int timeoutMs) {
    QPointer<QWidget> guarded(widget);
    if (!guarded)
        return false;
    // Scrolled to again on every try: a refresh that lands after the first scroll may move
    // the widget out of view, and a user would follow it.
    const bool ready = QTest::qWaitFor(
        [&] {
            if (!guarded)
                return false;
            scrollIntoView(guarded, target(guarded, pos));
            return canClick(guarded, pos);
        },
        timeoutMs);
    if (!ready)
        return false;
    QTest::mouseClick(guarded, Qt::LeftButton, {}, target(guarded, pos));
    return true;
}

void typeText(QWidget* field, const QString& text) {
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

} // namespace yvn::test
