// The owner's staff accounts: the list dialog, add and reset, enable and disable.
#include "base/http_json.h"
#include "provider/provider_rules.h"
#include "provider/staff_edit_dialog.h"
#include "provider/staff_list_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Base path for all the requests below: the list and add use it as is, while toggling and
// resetting append the member's id and an action.
const QString kStaffPath = QStringLiteral("/provider/staff");

// Uses state without a check, so a caller must know the page is alive right before the call. A
// failed request throws through to the caller, which shows it.
QCoro::Task<JsonList> fetchStaff(QPointer<HomePageState> state) {
    const QJsonValue answer = co_await state->_request(kStaffPath);
    co_return objectsOfList(answer[QStringLiteral("items")]);
}

// After a change the list shows the server's answer; when that fails it stays as it was.
QCoro::Task<> reloadStaff(QPointer<HomePageState> state, QPointer<StaffListDialog> dialog) {
    if (!state)
        co_return;
    try {
        const JsonList staff = co_await fetchStaff(state);
        // The dialog may have closed during the request. The pointer is null only once the dialog
        // is destroyed, so the visibility test covers one that is closed but still waiting for
        // deletion.
        if (dialog && dialog->isVisible())
            dialog->setStaff(staff);
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
    }
}

// Runs the edit dialog to its end, then refreshes the list behind it. An empty staff value means
// add, a filled one resets that member's password. The reload also follows a cancel, because the
// edit step returns no result to tell the two apart.
QCoro::Task<> editThenReload(QPointer<HomePageState> state, QPointer<StaffListDialog> dialog,
                             std::optional<QJsonObject> staff) {
    if (!state)
        co_return;
    co_await state->_editInstitutionStaff(staff);
    co_await reloadStaff(state, dialog);
}

// Posts the opposite of the state held in the row: an enabled member with id 7 goes to
// /provider/staff/7/disable. The action is in the path, so the body is an empty object. On failure
// the reload is skipped and the list keeps its old rows.
QCoro::Task<> toggleStaff(QPointer<HomePageState> state, QPointer<StaffListDialog> dialog,
                          QJsonObject staff) {
    if (!state)
        co_return;
    const QString path = kStaffPath + QStringLiteral("/%1/%2")
                                          .arg(staff.value(QStringLiteral("id")).toInteger())
                                          .arg(staffEnabled(staff) ? QStringLiteral("disable")
                                                                   : QStringLiteral("enable"));
    const RequestOptions options = RequestOptions::post(QJsonObject());
    try {
        co_await state->_request(path, options);
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
        co_return;
    }
    co_await reloadStaff(state, dialog);
}

// Passed by value, but the copies share the same three controllers, which _editInstitutionStaff
// creates and deletes. The id is empty when adding.
struct StaffForm {
    TextController* username;
    TextController* displayName;
    TextController* password;
    std::optional<qint64> id;
};

// With id 7 this posts to /provider/staff/7/reset-password, with no id to /provider/staff. A reset
// still sends both name keys, as empty strings.
QCoro::Task<> saveStaff(QPointer<HomePageState> state, QPointer<StaffEditDialog> dialog,
                        StaffForm form) {
    const QString path =
        form.id ? kStaffPath + QStringLiteral("/%1/reset-password").arg(*form.id) : kStaffPath;
    // The password goes exactly as typed; the server judges it and the names.
    const RequestOptions options = RequestOptions::post(QJsonObject{
        {QStringLiteral("username"), form.id ? QString() : form.username->text().trimmed()},
        {QStringLiteral("display_name"), form.id ? QString() : form.displayName->text().trimmed()},
        {QStringLiteral("temporary_password"), form.password->text()}});
    // Captures the finished path and body instead of the form, so the request does not read the
    // controllers while it runs.
    std::function<QCoro::Task<>()> send = [state, path, options]() -> QCoro::Task<> {
        co_await state->_request(path, options);
    };
    co_await submitDialog(state, dialog, std::move(send));
}

} // namespace

// Fetches the list before building the dialog, so a failure shows an error and opens nothing.
QCoro::Task<> HomePageState::_manageInstitutionStaff() {
    auto alive = _alive();
    JsonList staff;
    try {
        staff = co_await fetchStaff(alive);
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
        co_return;
    }
    if (!alive)
        co_return;
    // The actions must exist before the dialog, whose constructor takes them, yet they need to
    // reach it. They share this holder, which is filled right after construction and read when an
    // action runs.
    auto dialogRef = std::make_shared<QPointer<StaffListDialog>>();
    StaffListDialog::Actions actions;
    actions.add = _quietStarter(
        [dialogRef](HomePageState& s) { return editThenReload(&s, *dialogRef, std::nullopt); });
    actions.reset =
        _quietStarterTaking<QJsonObject>([dialogRef](HomePageState& s, QJsonObject member) {
            return editThenReload(&s, *dialogRef, member);
        });
    actions.toggle =
        _quietStarterTaking<QJsonObject>([dialogRef](HomePageState& s, QJsonObject member) {
            return toggleStaff(&s, *dialogRef, member);
        });
    auto* dialog = new StaffListDialog(staff, actions, _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    // Null here means the dialog was already destroyed elsewhere, so it must not be touched again.
    if (*dialogRef)
        dialog->deleteLater();
}

QCoro::Task<> HomePageState::_editInstitutionStaff(std::optional<QJsonObject> staff) {
    StaffForm form{new TextController, new TextController, new TextController, std::nullopt};
    if (staff)
        form.id = staff->value(QStringLiteral("id")).toInteger();
    auto dialogRef = std::make_shared<QPointer<StaffEditDialog>>();
    auto* dialog = new StaffEditDialog(!staff, form.username, form.displayName, form.password,
                                       _quietStarter([dialogRef, form](HomePageState& s) {
                                           return saveStaff(&s, *dialogRef, form);
                                       }),
                                       _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (*dialogRef)
        dialog->deleteLater();
    // deleteLater takes effect only from the event loop. The wait gives the dialog time to go
    // before the controllers it was given are freed.
    co_await _delay(std::chrono::milliseconds(300));
    delete form.username;
    delete form.displayName;
    delete form.password;
}

} // namespace yvn
