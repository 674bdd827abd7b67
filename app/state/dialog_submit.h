#pragma once

#include "app_export.h"

#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

class BusyDialog;
class HomePageState;

// How a dialog's request ends.
struct SubmitEnding {
    // The result the dialog closes with after success; none keeps it open.
    std::optional<int> closeWith = 1;
    // Shows a failure; none shows it in the notice bar through `_showError`.
    std::function<void(std::exception_ptr)> showFailure;
};

// The one way a dialog sends what it holds: the dialog is busy while `request` runs (every
// button off, nothing closes it), a failure is shown and leaves the dialog open with what was
// typed, a success closes it. A press while the dialog is busy sends nothing. Returns whether
// the request ran and succeeded. Name `request` in a statement of its own before the co_await
// (scripts/check-coroutines says why).
YVN_APP_EXPORT QCoro::Task<bool> submitDialog(QPointer<HomePageState> state, BusyDialog* dialog,
                                              std::function<QCoro::Task<>()> request,
                                              SubmitEnding ending = {});

} // namespace yvn
