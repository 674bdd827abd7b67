// Legal documents, the consent entries of login and registration, and the privacy gate.
#include "account/agreement_choices.h"
#include "account/legal_document_dialog.h"
#include "account/privacy_consent_dialog.h"
#include "base/http_json.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"

#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// A missing or non-array "documents" value gives an empty array, so loops over it do nothing after
// a failed load.
QJsonArray documentsOf(const QJsonObject& legal) {
    return legal.value(QStringLiteral("documents")).toArray();
}

} // namespace

QCoro::Task<> HomePageState::_loadLegalDocuments() {
    // Taken before the first wait: the state may be destroyed while the request runs, and no
    // member may be touched after that.
    auto alive = _alive();
    // The documents decide what a login may send, so the server is checked afresh first.
    _serverCheckedAt.reset();
    // Stays empty when the request throws and also when the answer is not an object; both end in
    // the clearing branch below.
    std::optional<QJsonObject> loaded;
    try {
        // Options are named locals: GCC 12 destroys aggregate temporaries of a co_await
        // expression twice.
        const RequestOptions options = RequestOptions::get().unauthenticated();
        const QJsonValue answer = co_await _request(QStringLiteral("/legal/documents"), options);
        if (answer.isObject())
            loaded = answer.toObject();
    } catch (...) {
    }
    if (!alive)
        co_return;
    _update([&] {
        if (loaded) {
            _legalDocuments = *loaded;
            // Boxes ticked for other versions do not count for the fresh ones.
            _termsAccepted = false;
            _privacyConfirmed = false;
        } else {
            // An empty object has no "configured" flag, so _attemptLogin and _login treat the
            // documents as unavailable. The ticks stay as they were.
            _legalDocuments = QJsonObject();
        }
    });
}

QWidget* HomePageState::_agreementChoices(std::function<bool()> terms,
                                          std::function<bool()> privacy,
                                          std::function<void(bool)> onTerms,
                                          std::function<void(bool)> onPrivacy, bool registration) {
    // Returned without a parent; the layout it is added to provides one, as in
    // LoginPage::buildForm.
    return new AgreementChoices(*this, AgreementChoices::Options{.terms = std::move(terms),
                                                                 .privacy = std::move(privacy),
                                                                 .onTerms = std::move(onTerms),
                                                                 .onPrivacy = std::move(onPrivacy),
                                                                 .registration = registration});
}

QCoro::Task<> HomePageState::_readLegalDocument(QString id) {
    std::optional<QJsonObject> document;
    for (const QJsonValue& entry : documentsOf(_legalDocuments)) {
        const QJsonObject candidate = entry.toObject();
        // Compared as JSON values, type included: an id sent as the number 7 does not match the
        // string "7". The first match wins.
        if (candidate.value(QStringLiteral("id")) == QJsonValue(id)) {
            document = candidate;
            break;
        }
    }
    if (!document) {
        _showError(std::make_exception_ptr(
            PlainError(QStringLiteral("协议暂不可用，请重新加载或联系平台。"))));
        co_return;
    }
    // The host window may delete its child dialog during the wait; the QPointer is then null and
    // the delete below does nothing.
    QPointer<LegalDocumentDialog> dialog = new LegalDocumentDialog(
        jsonTextForm(document->value(QStringLiteral("title"))),
        document->value(QStringLiteral("body")).toString(),
        document->value(QStringLiteral("status")) == QJsonValue(QStringLiteral("draft")),
        _dialogHost());
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    delete dialog.data();
}

// Builds the consent part of a login body, to which _login adds the credentials. A document with
// the numeric id 7 and no digest gives "document_digests": {"7": null}.
QJsonObject HomePageState::_legalPayload(bool terms, bool privacy) const {
    QJsonObject digests;
    for (const QJsonValue& entry : documentsOf(_legalDocuments)) {
        if (!entry.isObject())
            continue;
        const QJsonObject document = entry.toObject();
        // A missing digest is sent as null: inserting an undefined value would drop the
        // document from the answer altogether.
        const QJsonValue digest = document.value(QStringLiteral("sha256"));
        digests.insert(jsonTextForm(document.value(QStringLiteral("id"))),
                       digest.isUndefined() ? QJsonValue(QJsonValue::Null) : digest);
    }
    QJsonObject payload;
    payload.insert(QStringLiteral("terms_accepted"), terms);
    payload.insert(QStringLiteral("privacy_read"), privacy);
    payload.insert(QStringLiteral("document_digests"), digests);
    return payload;
}

// Returns true when the account may go on, and false when the user declines or the state is gone;
// a failed request or an unusable answer throws. While its session is still the current one,
// _login ends it on either a false or an exception.
QCoro::Task<bool> HomePageState::_ensurePrivacyConsent() {
    // Without a user the empty object matches neither exemption, so the server is asked.
    const QJsonObject user = _user.value_or(QJsonObject());
    if (user.value(QStringLiteral("role")) == QJsonValue(QStringLiteral("admin")) ||
        user.value(QStringLiteral("is_demo")) == QJsonValue(true))
        co_return true;
    auto alive = _alive();
    const QJsonValue answer = co_await _request(QStringLiteral("/me/privacy"));
    if (!answer.isObject())
        throw FormatError(QStringLiteral("隐私告知格式不正确。"));
    const QJsonObject status = answer.toObject();
    // Only a JSON true passes: a missing flag or the string "true" counts as not configured and
    // throws.
    if (status.value(QStringLiteral("configured")) != QJsonValue(true)) {
        const QJsonValue message = status.value(QStringLiteral("message"));
        throw PlainError(message.isUndefined() || message.isNull()
                             ? QStringLiteral("隐私告知未配置")
                             : jsonTextForm(message));
    }
    if (status.value(QStringLiteral("accepted")) == QJsonValue(true))
        co_return true;
    // Checked before the dialog is made, because _dialogHost() needs the living state.
    if (!alive)
        co_return false;

    QPointer<PrivacyConsentDialog> dialog =
        new PrivacyConsentDialog(status.value(QStringLiteral("notice")).toString(), _dialogHost());
    dialog->open();
    const int answered = co_await qCoro(dialog.data(), &QDialog::finished);
    delete dialog.data();
    // 1 is QDialog::Accepted; dismissing a dialog with Escape normally gives 0, which counts as a
    // refusal.
    if (!alive || answered != 1)
        co_return false;
    QJsonObject acceptance;
    // The version exactly as received; a missing one is sent as null rather than dropped.
    const QJsonValue version = status.value(QStringLiteral("version"));
    acceptance.insert(QStringLiteral("policy_version"),
                      version.isUndefined() ? QJsonValue(QJsonValue::Null) : version);
    acceptance.insert(QStringLiteral("acknowledge"), true);
    const RequestOptions options = RequestOptions::post(acceptance);
    // A failure here throws past the return, so consent counts only once this request has
    // succeeded.
    co_await _request(QStringLiteral("/me/privacy/accept"), options);
    co_return true;
}

} // namespace yvn
