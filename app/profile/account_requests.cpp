// The personal-data requests, the reports the user filed with their appeals, and the
// deactivation of the account.
#include "base/request_errors.h"
#include "profile/account_list_dialog.h"
#include "profile/account_rules.h"
#include "profile/account_tasks.h"
#include "profile/password_form_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"
#include "ui/people_time.h"
#include "ui/status_words.h"
#include "ui/wrapping_row_layout.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Who runs the platform and how to reach them; set per deployment at build time.
const QString kOperatorEmail = QStringLiteral(YVN_OPERATOR_EMAIL);
const QString kOperatorPhone = QStringLiteral(YVN_OPERATOR_PHONE);

// Builds the contact label shown above the list. The lines come from operatorNoticeLines, so a
// deployment without an e-mail or phone gets a shorter label. The parent owns the label.
QWidget* operatorNotice(QWidget* parent) {
    auto* notice = new QLabel(parent);
    notice->setObjectName(QStringLiteral("operatorNotice"));
    // The contact values are configuration; plain text keeps a character such as < from being read
    // as markup.
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->setText(operatorNoticeLines(kOperatorEmail, kOperatorPhone).join(QLatin1Char('\n')));
    return notice;
}

// Asks for the note and files one request; the list dialog is already closed by then.
QCoro::Task<> fileWithNote(QPointer<HomePageState> state, QString title, QString path,
                           QJsonObject body, QString done) {
    // The arguments are taken by value because the coroutine can outlive the caller's variables
    // during the two waits below. The page can be destroyed during either wait, hence the new
    // check of state after each one.
    if (!state)
        co_return;
    // An absent note ends the task before anything is sent; a present but empty one goes out as it
    // is.
    const std::optional<QString> note = co_await state->_askControlNote(title);
    if (!state || !note)
        co_return;
    // The note joins what the caller prepared: a data request {request_type: erasure} becomes
    // {request_type: erasure, note: ...}, while an appeal starts from an empty object and carries
    // the note alone.
    body.insert(QStringLiteral("note"), *note);
    try {
        const RequestOptions options = RequestOptions::post(body);
        co_await state->_request(path, options);
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
        co_return;
    }
    if (state)
        state->_showNotice(done);
}

// Runs when the user confirms the deactivation. The password is copied into options before the
// first wait, so the request no longer needs the dialog's field; submitDialog runs the request and
// tells whether it went through.
QCoro::Task<> sendDeactivation(QPointer<HomePageState> state, QPointer<PasswordFormDialog> dialog) {
    if (!state || !dialog)
        co_return;
    // An empty field is sent as it is: the server answers it like any wrong password.
    const RequestOptions options =
        RequestOptions::post(QJsonObject{{QStringLiteral("password"), dialog->text(0)}});
    // A refusal keeps the account as it was and the user logged in.
    std::function<QCoro::Task<>()> send = [state, options]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/me/deactivate"), options);
    };
    const bool deactivated = co_await submitDialog(state, dialog, std::move(send));
    // Logging out waits for the server's acceptance; done earlier, it would also log out a user
    // whose password was refused.
    if (deactivated && state)
        co_await state->_logout();
}

} // namespace

// Shows the requests filed so far under the operator notice, with one button per request type
// below. The list is fetched before the dialog is built, so a failed load leaves no empty window
// behind; loadAccountList has dealt with the error by then.
QCoro::Task<> HomePageState::_privacyRequests() {
    auto alive = _alive();
    const QString path = QStringLiteral("/me/privacy-requests");
    const std::optional<QList<QJsonObject>> answer =
        co_await loadAccountList(*this, path, QStringLiteral("items"));
    if (!alive || !answer)
        co_return;
    auto* dialog = new AccountListDialog(QStringLiteral("privacyRequestsDialog"),
                                         QStringLiteral("个人信息与账号申请"), 520, _dialogHost());
    QPointer<QDialog> guard(dialog);
    dialog->addAbove(operatorNotice(dialog));
    QList<AccountListRow> rows;
    for (const QJsonObject& item : *answer) {
        // A correction request with id 12 gets the title "#12 · 更正 · " followed by its status
        // word; the details go underneath, and the row has no action.
        rows.append(AccountListRow{
            QStringLiteral("#") + recordText(item.value(QStringLiteral("id"))) +
                QStringLiteral(" · ") +
                privacyRequestTypeLabel(recordText(item.value(QStringLiteral("request_type")))) +
                QStringLiteral(" · ") +
                statusWord(StatusSet::PrivacyRequest,
                           recordText(item.value(QStringLiteral("status")))),
            recordText(item.value(QStringLiteral("details"))), std::nullopt});
    }
    dialog->setRows(rows);

    auto* buttons = new QWidget(dialog);
    buttons->setObjectName(QStringLiteral("privacyRequestButtons"));
    auto* row = new WrappingRowLayout(buttons, 8, 4);
    row->setContentsMargins(0, 0, 0, 0);
    // The type is both the value sent to the server and the suffix of the object name, for example
    // privacyRequest_access; the label is both the button's text and the title for the note.
    for (const QString& type : privacyRequestTypes()) {
        const QString label = privacyRequestButtonLabel(type);
        auto* button = new QPushButton(label, buttons);
        button->setObjectName(QStringLiteral("privacyRequest_") + type);
        button->setAccessibleName(label);
        button->setProperty("flat", true);
        // A click closes the list with done(0), which ends the wait in showAndWait, and then
        // starts the filing. The filing is a POST to the same path the list was read from.
        connect(button, &QPushButton::clicked, dialog,
                [guard, file = _quietStarter([type, label, path](HomePageState& s) {
                            return fileWithNote(
                                &s, label, path,
                                QJsonObject{{QStringLiteral("request_type"), type}},
                                QStringLiteral("已提交人工受理，可在这里查看答复。"));
                        })] {
                    if (guard)
                        guard->done(0);
                    file();
                });
        row->addWidget(button);
    }
    dialog->addBelow(buttons);
    co_await showAndWait(dialog);
}

QCoro::Task<> HomePageState::_myReports() {
    auto alive = _alive();
    const QString path = QStringLiteral("/reports");
    const std::optional<QList<QJsonObject>> answer = co_await loadAccountList(*this, path);
    if (!alive || !answer)
        co_return;
    auto* dialog = new AccountListDialog(QStringLiteral("reportsDialog"),
                                         QStringLiteral("投诉与申诉"), 520, _dialogHost());
    QPointer<QDialog> guard(dialog);
    QList<AccountListRow> rows;
    for (const QJsonObject& report : *answer) {
        const QJsonValue reviewNote = report.value(QStringLiteral("review_note"));
        AccountListRow row;
        row.title =
            QStringLiteral("#") + recordText(report.value(QStringLiteral("id"))) +
            QStringLiteral(" · ") +
            statusWord(StatusSet::Report, recordText(report.value(QStringLiteral("status"))));
        // A missing or null review_note counts as unanswered and shows the placeholder; an empty
        // text counts as an answer and is shown empty.
        row.subtitle = recordText(report.value(QStringLiteral("description"))) +
                       QStringLiteral("\n答复：") +
                       (reviewNote.isUndefined() || reviewNote.isNull() ? QStringLiteral("待受理")
                                                                        : recordText(reviewNote));
        // When the user appealed, so an answer that seems slow can be put in proportion.
        const QString appealedAt = peopleTime(report.value(QStringLiteral("appealed_at")));
        if (!appealedAt.isEmpty())
            row.subtitle += QStringLiteral("\n申诉时间：") + appealedAt;
        // A closed report without an appealed_at gets the button; once the server reports an
        // appeal time, the row shows that time and no button.
        if (reportCanBeAppealed(report)) {
            // Report 7 is appealed through /reports/7/appeal; the id is encoded so that it stays
            // one segment.
            const QString appeal = QStringLiteral("/reports/") +
                                   recordPathSegment(report.value(QStringLiteral("id"))) +
                                   QStringLiteral("/appeal");
            row.action = AccountListRow::Action{
                QStringLiteral("申诉"), std::nullopt, QStringLiteral("appealButton"),
                [guard, file = _quietStarter([appeal](HomePageState& s) {
                            return fileWithNote(&s, QStringLiteral("提交申诉依据"), appeal,
                                                QJsonObject(),
                                                QStringLiteral("申诉已提交，等待另一人员复核。"));
                        })] {
                    if (guard)
                        guard->done(0);
                    file();
                }};
        }
        rows.append(row);
    }
    dialog->setRows(rows, QStringLiteral("暂无投诉记录"));
    co_await showAndWait(dialog);
}

QCoro::Task<> HomePageState::_deactivateMyAccount() {
    QPointer<PasswordFormDialog> dialog = new PasswordFormDialog(
        QStringLiteral("deactivateDialog"), QStringLiteral("停用账号"),
        {{QStringLiteral("当前密码"), QStringLiteral("deactivatePasswordEdit")}},
        QStringLiteral("停用并退出"), QStringLiteral("deactivateConfirmButton"), _dialogHost());
    // The dialog travels as a QPointer because showAndWait deletes it once it has closed, and a
    // send may still be under way then.
    connect(dialog, &PasswordFormDialog::confirmRequested, this,
            [this, dialog] { _startQuietly(sendDeactivation(_alive(), dialog)); });
    co_await showAndWait(dialog);
}

} // namespace yvn
