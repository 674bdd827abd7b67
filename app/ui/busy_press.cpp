/*
 * Wraps the coroutine of a button press, marking and disabling the button until the task ends; the
 * mark is a dynamic property that `pressBusy` reads back.
 */
#include "ui/busy_press.h"

#include <QAbstractButton>
#include <QVariant>

namespace yvn {

namespace {

constexpr char kBusy[] = "yvnPressBusy";

} // namespace

QCoro::Task<> whileBusy(QPointer<QAbstractButton> button, QCoro::Task<> task) {
    if (button) {
        button->setProperty(kBusy, true);
        button->setEnabled(false);
    }
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        // Held back so that a failed task also restores the button before the caller sees the
        // exception.
        failure = std::current_exception();
    }
    // Checked again because the button may have been destroyed during the wait.
    if (button) {
        button->setProperty(kBusy, false);
        button->setEnabled(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool pressBusy(const QAbstractButton* button) {
    return button && button->property(kBusy).toBool();
}

} // namespace yvn
