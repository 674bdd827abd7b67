#pragma once

#include <QPoint>

class QWidget;

namespace yvn::test {

// Whether a user could click `widget` at `pos` (its centre when null) right now: it is
// shown, laid out, and it (or one of its children) is what lies under that point of its
// window. A widget that was just created may still sit at its default place with no size
// until the layout runs, and a synthetic click there would land on whatever is beneath.
bool canClick(QWidget* widget, QPoint pos = QPoint());

// Scrolls `widget` into view as a user would, waits until it can be clicked and clicks it
// with the left button. False when it never became clickable within `timeoutMs`.
[[nodiscard]] bool click(QWidget* widget, QPoint pos = QPoint(), int timeoutMs = 10000);

} // namespace yvn::test
