// The qualification submission: the form, its documents and the certification terms.
#include "base/http_json.h"
#include "base/request_errors.h"
#include "platform/platform.h"
#include "provider/provider_rules.h"
#include "provider/qualification_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Serves both for listing the documents and as the upload target.
const QString kDocumentsPath = QStringLiteral("/provider/qualification/attachments");

// Plain pointers without ownership: copies share the controllers, and _submitProviderQualification
// frees them through its release lambda.
struct QualificationForm {
    TextController* organization;
    TextController* expiresAt;
    TextController* summary;
};

// Sends one document through `upload` (path, local file, kind) and lists it in the dialog.
using DocumentUpload = std::function<QCoro::Task<QJsonObject>(QString, QString, QString)>;

// The dialog shows its failures on its own error line.
std::function<void(std::exception_ptr)> showInDialog(QPointer<QualificationDialog> dialog) {
    return [dialog](std::exception_ptr failure) {
        if (dialog && dialog->isVisible())
            dialog->setError(dialogErrorText(errorText(failure)));
    };
}

// Lets the user pick a file, uploads it and adds the server's answer to the dialog's list. A busy
// dialog ignores the request, so an upload does not overlap another submission.
QCoro::Task<> uploadDocument(QPointer<HomePageState> state, QPointer<QualificationDialog> dialog,
                             DocumentUpload upload) {
    if (!state || !dialog || dialog->isBusy())
        co_return;
    const QString title = QStringLiteral("上传入驻资料");
    const QStringList filters = {
        QStringLiteral("入驻资料 (*.png *.jpg *.jpeg *.pdf *.txt *.docx *.xlsx)")};
    std::optional<QString> chosen;
    try {
        chosen = co_await Platform::instance().dialogs().openFile(title, filters);
    } catch (...) {
        if (dialog)
            dialog->setError(dialogErrorText(errorText(std::current_exception())));
        co_return;
    }
    // An empty choice means nothing was picked. Page and dialog are tested again because either
    // may have gone while the file picker was open.
    if (!chosen || !state || !dialog || !dialog->isVisible())
        co_return;
    const QString path = kDocumentsPath;
    const QString kind = QStringLiteral("file");
    const QString file = *chosen;
    // Holds copies of all it needs, since it runs inside submitDialog. If the dialog closes during
    // the upload, the document is not added to it, and a success clears any earlier error line.
    std::function<QCoro::Task<>()> send = [dialog, upload, path, file, kind]() -> QCoro::Task<> {
        const QJsonObject document = co_await upload(path, file, kind);
        if (dialog && dialog->isVisible()) {
            dialog->addDocument(document);
            dialog->setError(QString());
        }
    };
    SubmitEnding ending{std::nullopt, showInDialog(dialog)};
    co_await submitDialog(state, dialog, std::move(send), std::move(ending));
}

// Sends the form only after the terms are ticked. Without that, the dialog shows a message and no
// request is made.
QCoro::Task<> submitQualification(QPointer<HomePageState> state,
                                  QPointer<QualificationDialog> dialog, QualificationForm form) {
    if (!state || !dialog || dialog->isBusy())
        co_return;
    if (!dialog->agreed()) {
        dialog->setError(QStringLiteral("请阅读并勾选同意账号认证服务条款"));
        co_return;
    }
    // Starts from the page's legal payload and adds the form's fields; insert replaces a key that
    // is already there.
    QJsonObject body = state->_legalPayload(true, true);
    body.insert(QStringLiteral("organization_name"), form.organization->text().trimmed());
    body.insert(QStringLiteral("qualification_summary"), form.summary->text().trimmed());
    body.insert(QStringLiteral("expires_at"), form.expiresAt->text().trimmed());
    const RequestOptions options = RequestOptions::post(body);
    std::function<QCoro::Task<>()> send = [state, options]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/provider/qualification"), options);
    };
    SubmitEnding ending{1, showInDialog(dialog)};
    const bool submitted = co_await submitDialog(state, dialog, std::move(send), std::move(ending));
    // A failed submission was reported through the ending's handler, so there is nothing to
    // reload.
    if (!submitted)
        co_return;
    // The submission has succeeded by now, so a failing reload is shown on the page and not in the
    // dialog.
    try {
        // The status card shows the new review state.
        if (state)
            co_await state->_loadProviderServices();
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
    }
}

} // namespace

// Loads the documents first, then opens the dialog and waits for it to finish. The form's
// controllers are created before the request, so each way out must free them.
QCoro::Task<> HomePageState::_submitProviderQualification() {
    auto alive = _alive();
    QualificationForm form{
        new TextController(_providerProfile.value(QStringLiteral("organization_name")).toString()),
        new TextController(_providerProfile.value(QStringLiteral("expires_at")).toString()),
        new TextController(
            _providerProfile.value(QStringLiteral("qualification_summary")).toString())};
    // Call exactly once on each exit path. It captures the pointers by value, and a second call
    // would delete them twice.
    const auto release = [form] {
        delete form.organization;
        delete form.expiresAt;
        delete form.summary;
    };
    JsonList documents;
    // Kept for later because C++ does not allow co_await inside a catch block, and the failure
    // path below has to wait.
    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await _request(kDocumentsPath);
        documents = objectsOfList(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // No dialog without the documents it lists.
        if (alive)
            _showError(failure);
        co_await _delay(std::chrono::milliseconds(300));
        release();
        co_return;
    }
    if (!alive) {
        release();
        co_return;
    }
    // Shared by the upload and submit actions, which are built before the dialog they act on.
    auto dialogRef = std::make_shared<QPointer<QualificationDialog>>();
    QualificationDialog::Actions actions;
    actions.readTerms =
        _starter(&HomePageState::_readLegalDocument, QStringLiteral("authentication"));
    actions.upload = _quietStarter([dialogRef](HomePageState& s) {
        // Checks the page when the upload starts, not when the button is clicked, as the file
        // picker runs in between. This lambda is no coroutine itself: it throws straight from the
        // call, inside the send step that awaits it.
        DocumentUpload upload = [alive = s._alive()](QString path, QString file,
                                                     QString kind) -> QCoro::Task<QJsonObject> {
            if (!alive)
                throw PlainError(QStringLiteral("页面已关闭"));
            return alive->_uploadFile(std::move(path), std::move(file), std::move(kind));
        };
        return uploadDocument(&s, *dialogRef, std::move(upload));
    });
    actions.submit = _quietStarter(
        [dialogRef, form](HomePageState& s) { return submitQualification(&s, *dialogRef, form); });
    auto* dialog = new QualificationDialog(form.organization, form.expiresAt, form.summary,
                                           documents, actions, _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (*dialogRef)
        dialog->deleteLater();
    // Gives the deferred deletion of the dialog time to run before its controllers are freed.
    co_await _delay(std::chrono::milliseconds(300));
    release();
}

} // namespace yvn
