// The forced change of a temporary password.
#include "account/password_change_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <QJsonObject>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Measured with QString::size(), which counts UTF-16 units; the notice below and the dialog's
// label spell out the same 12, so change them together.
constexpr int kMinimumPasswordLength = 12;

QCoro::Task<> savePasswordChange(QPointer<HomePageState> state,
                                 QPointer<PasswordChangeDialog> dialog) {
    if (!state || !dialog)
        co_return;
    const QString fresh = dialog->newPassword();
    // Either failure returns before anything is sent and without closing the dialog: 11 characters
    // entered twice fail on length, 12 with a different confirmation fail on the match.
    if (fresh.size() < kMinimumPasswordLength || fresh != dialog->confirmation()) {
        state->_showNotice(QStringLiteral("密码至少 12 位，且两次输入必须一致"));
        co_return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("current_password"), state->_password->text());
    body.insert(QStringLiteral("new_password"), fresh);
    const RequestOptions options = RequestOptions::post(body);
    std::function<QCoro::Task<>()> send = [state, options, fresh]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/change-password"), options);
        // Reached only if the request did not throw; the state may have gone during the wait.
        if (state)
            state->_password->setText(fresh);
    };
    co_await submitDialog(state, dialog, std::move(send));
}

} // namespace

// Gives true only for result 1; `_restoreSession` takes false as a refusal and logs out.
QCoro::Task<bool> HomePageState::_promptPasswordChange() {
    auto alive = _alive();
    QPointer<PasswordChangeDialog> dialog = new PasswordChangeDialog(_dialogHost());
    connect(dialog, &PasswordChangeDialog::saveRequested, this,
            [this, dialog] { _startQuietly(savePasswordChange(_alive(), dialog)); });
    dialog->open();
    const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
    // Null if the dialog was already destroyed, and deleting null does nothing.
    delete dialog.data();
    if (!alive)
        co_return false;
    const bool changed = answer == 1;
    // A logout during the wait may have emptied `_user`.
    if (changed && _user)
        _user->insert(QStringLiteral("must_change_password"), false);
    co_return changed;
}

} // namespace yvn
