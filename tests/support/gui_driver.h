#pragma once

#include "patient_waits.h"

#include <QApplication>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace yvn::test {

// Whether a user could click `widget` at `pos` (its centre when null) right now: it is
// shown, laid out, and it (or one of its children) is what lies under that point of its
// window. A widget that was just created may still sit at its default place with no size
// until the layout runs, and a synthetic click there would land on whatever is beneath.
bool canClick(QWidget* widget, QPoint pos = QPoint());

// Scrolls `widget` into view as a user would, again while it moves, until it can be clicked,
// and clicks it with the left button. False when it never became clickable within `timeoutMs`.
[[nodiscard]] bool click(QWidget* widget, QPoint pos = QPoint(), int timeoutMs = 10000);

// Text arrives through the input method, as Chinese text does for a user, into `field`,
// which takes the focus first.
void typeText(QWidget* field, const QString& text);

// The first shown top-level window of type T (a dialog, a sheet, a second window) named
// `name`, or of any name when it is empty.
template <typename T> T* openDialog(const QString& name = {}) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found && found->isVisible() && (name.isEmpty() || found->objectName() == name))
            return found;
    }
    return nullptr;
}

// The first shown widget of type T named `name` (any name when empty) inside `root`, or in
// every top-level window, the windows themselves included, when `root` is null.
template <typename T = QWidget> T* visibleChild(QWidget* root, const QString& name = {}) {
    const QList<QWidget*> roots = root ? QList<QWidget*>{root} : QApplication::topLevelWidgets();
    for (QWidget* top : roots) {
        if (auto* self = qobject_cast<T*>(top);
            self && !root && self->isVisible() && (name.isEmpty() || top->objectName() == name))
            return self;
        for (T* found : top->findChildren<T*>(name)) {
            if (found->isVisible())
                return found;
        }
    }
    return nullptr;
}

} // namespace yvn::test
