#include "state/dialog_submit.h"

#include "state/home_page_state.h"
#include "ui/busy_dialog.h"

namespace yvn {

QCoro::Task<bool> submitDialog(QPointer<HomePageState> state, BusyDialog* shown,
                               std::function<QCoro::Task<>()> request, SubmitEnding ending) {
    QPointer<BusyDialog> dialog(shown);
    if (!state || !dialog || dialog->isBusy())
        co_return false;
    dialog->setBusy(true);
    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog comes back to life even when the state has gone, so it can be closed.
    if (dialog)
        dialog->setBusy(false);
    if (failure) {
        if (ending.showFailure)
            ending.showFailure(failure);
        else if (state)
            state->_showError(failure);
        co_return false;
    }
    if (dialog && ending.closeWith && dialog->isVisible())
        dialog->done(*ending.closeWith);
    co_return true;
}

} // namespace yvn
