#pragma once

#include <QObject>
#include <QWidget>

namespace yvn {

// The window that the account dialogs open over: the page the state belongs to, or none
// (a top-level dialog) when the state runs without a page, as in tests.
inline QWidget* dialogHostFor(const QObject& state) {
    auto* page = qobject_cast<QWidget*>(state.parent());
    return page ? page->window() : nullptr;
}

} // namespace yvn
