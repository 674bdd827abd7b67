// The password change, the logged-in devices and the block list of the account pages.
#include "base/request_errors.h"
#include "profile/account_list_dialog.h"
#include "profile/account_rules.h"
#include "profile/account_tasks.h"
#include "profile/password_form_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"
#include "ui/people_time.h"

#include <QJsonArray>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Checks the new password and sends it. The indexes follow the field list in _changePassword: 0 is
// the current password, 1 the new one, 2 the repetition.
QCoro::Task<> sendPasswordChange(QPointer<HomePageState> state,
                                 QPointer<PasswordFormDialog> dialog) {
    if (!state || !dialog || dialog->isBusy())
        co_return;
    const QString current = dialog->text(0);
    const QString fresh = dialog->text(1);
    // The rule is checked before any request, and returning leaves the dialog open for another
    // try. Eleven characters typed twice alike fail, and so do twelve with a different repetition.
    if (!acceptableNewPassword(fresh, dialog->text(2))) {
        state->_showError(
            std::make_exception_ptr(PlainError(QStringLiteral("新密码至少 12 位且两次输入一致"))));
        co_return;
    }
    const RequestOptions options = RequestOptions::post(QJsonObject{
        {QStringLiteral("current_password"), current}, {QStringLiteral("new_password"), fresh}});
    // Both passwords are already copied into options, so the request needs nothing more from the
    // dialog.
    std::function<QCoro::Task<>()> send = [state, options]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/change-password"), options);
    };
    const bool changed = co_await submitDialog(state, dialog, std::move(send));
    // The notice belongs to the page, so the page has to be alive here but the dialog does not.
    if (changed && state)
        state->_showNotice(QStringLiteral("密码已更新"));
}

// Sends the DELETE of one list entry with the dialog busy, so a second press sends nothing;
// on success the dialog closes and `reopen` runs, so the list comes back fresh.
QCoro::Task<> removeEntry(QPointer<HomePageState> state, QPointer<AccountListDialog> dialog,
                          QString path, std::function<QCoro::Task<>(HomePageState&)> reopen) {
    const RequestOptions options = RequestOptions::remove();
    std::function<QCoro::Task<>()> send = [state, path, options]() -> QCoro::Task<> {
        co_await state->_request(path, options);
    };
    SubmitEnding ending{0, {}};
    const bool removed = co_await submitDialog(state, dialog, std::move(send), std::move(ending));
    // The reload is started as a task of its own and not awaited, so this one ends here and
    // repeated removals do not nest inside one another.
    if (removed && state)
        state->_start(reopen(*state));
}

} // namespace

QCoro::Task<> HomePageState::_changePassword() {
    QPointer<PasswordFormDialog> dialog = new PasswordFormDialog(
        QStringLiteral("changePasswordDialog"), QStringLiteral("修改密码"),
        {{QStringLiteral("当前密码"), QStringLiteral("currentPasswordEdit")},
         {QStringLiteral("新密码（至少 12 位）"), QStringLiteral("newPasswordEdit")},
         {QStringLiteral("确认新密码"), QStringLiteral("confirmPasswordEdit")}},
        QStringLiteral("更新"), QStringLiteral("updatePasswordButton"), _dialogHost());
    // The lambda runs on each confirm, so a refused attempt can be repeated from the same dialog.
    // The page is the context object, which ends the connection when the page is destroyed.
    connect(dialog, &PasswordFormDialog::confirmRequested, this,
            [this, dialog] { _startQuietly(sendPasswordChange(_alive(), dialog)); });
    co_await showAndWait(dialog);
}

// Lists the logged-in devices and lets the user end the other ones. After a successful removal
// removeEntry calls this method again, which opens a new dialog from a new answer.
QCoro::Task<> HomePageState::_manageSessions() {
    auto alive = _alive();
    const QString path = QStringLiteral("/sessions");
    const std::optional<QList<QJsonObject>> answer = co_await loadAccountList(*this, path);
    if (!alive || !answer)
        co_return;
    auto* dialog = new AccountListDialog(QStringLiteral("sessionsDialog"),
                                         QStringLiteral("设备会话"), 420, _dialogHost());
    // The row actions keep this guarded pointer, which turns null once showAndWait has deleted the
    // dialog.
    QPointer<AccountListDialog> guard(dialog);
    QList<AccountListRow> rows;
    for (const QJsonObject& session : *answer) {
        // toBool gives false for a missing or non-boolean field, so such a session is treated as
        // another device and can be revoked.
        const bool current = session.value(QStringLiteral("current")).toBool();
        AccountListRow row;
        row.title = recordText(session.value(QStringLiteral("device_name")));
        if (current)
            row.title += QStringLiteral(" · 当前设备");
        row.subtitle =
            QStringLiteral("到期：") + peopleTime(session.value(QStringLiteral("expires_at")));
        // The session in use gets no action in this list; the user leaves it through the logout
        // button of the settings module.
        if (!current) {
            const QString revoke = QStringLiteral("/sessions/") +
                                   recordPathSegment(session.value(QStringLiteral("id")));
            row.action = AccountListRow::Action{
                QStringLiteral("撤销"), LineIcon::Logout, QStringLiteral("revokeSessionButton"),
                _quietStarter([guard, revoke](HomePageState& s) {
                    return removeEntry(&s, guard, revoke,
                                       [](HomePageState& s) { return s._manageSessions(); });
                })};
        }
        rows.append(row);
    }
    dialog->setRows(rows);
    co_await showAndWait(dialog);
}

// Follows the same cycle as _manageSessions, except that every row can be removed.
QCoro::Task<> HomePageState::_manageBlocks() {
    auto alive = _alive();
    const QString path = QStringLiteral("/blocks");
    const std::optional<QList<QJsonObject>> answer = co_await loadAccountList(*this, path);
    if (!alive || !answer)
        co_return;
    auto* dialog = new AccountListDialog(QStringLiteral("blocksDialog"), QStringLiteral("屏蔽名单"),
                                         420, _dialogHost());
    QPointer<AccountListDialog> guard(dialog);
    QList<AccountListRow> rows;
    for (const QJsonObject& block : *answer) {
        // The path names the blocked user, not a record of the block: the entry for user 42 is
        // removed with DELETE /blocks/42.
        const QString release = QStringLiteral("/blocks/") +
                                recordPathSegment(block.value(QStringLiteral("blocked_user_id")));
        rows.append(AccountListRow{
            recordText(block.value(QStringLiteral("display_name"))),
            recordText(block.value(QStringLiteral("username"))),
            AccountListRow::Action{QStringLiteral("解除屏蔽"), LineIcon::PersonRemove,
                                   QStringLiteral("releaseBlockButton"),
                                   _quietStarter([guard, release](HomePageState& s) {
                                       return removeEntry(&s, guard, release, [](HomePageState& s) {
                                           return s._manageBlocks();
                                       });
                                   })}});
    }
    dialog->setRows(rows, QStringLiteral("没有屏蔽用户。"));
    co_await showAndWait(dialog);
}

} // namespace yvn
