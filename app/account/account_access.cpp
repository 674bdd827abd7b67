// Registration and password recovery from the login page.
#include "account/account_access_dialog.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

const QString kUnavailable = QStringLiteral("注册服务暂不可用，请稍后重试或联系平台客服。");

bool configured(const QJsonValue& status) {
    // Only a JSON true counts: a missing field, the number 1, the text "true" or a status that is
    // no object all give false.
    return status.toObject().value(QStringLiteral("configured")) == QJsonValue(true);
}

QStringList offeredKinds(const QJsonObject& status) {
    const QJsonValue kinds = status.value(QStringLiteral("identity_kinds"));
    // A missing list means both kinds, while an empty one stays empty, and initialIdentityKind()
    // then falls back to "email".
    if (kinds.isUndefined())
        return {QStringLiteral("email"), QStringLiteral("phone")};
    QStringList offered;
    for (const QJsonValue& kind : kinds.toArray()) {
        // Non-string entries are turned into text where they can be. Empty and repeated ones are
        // dropped and the order is kept, since the first entry may become the starting kind.
        const QString text = kind.isString() ? kind.toString() : kind.toVariant().toString();
        if (!text.isEmpty() && !offered.contains(text))
            offered.append(text);
    }
    return offered;
}

} // namespace

QCoro::Task<> HomePageState::_showAccountAccess(bool recovering) {
    // Tested again after the awaits, because the state may be destroyed while a request or the
    // dialog is pending.
    auto alive = _alive();
    QPointer<AccountAccessDialog> dialog;
    try {
        const RequestOptions open = RequestOptions::get().unauthenticated();
        const QJsonValue privacy = co_await _request(QStringLiteral("/privacy/status"), open);
        if (!alive)
            co_return;
        // Awaited before the dialog is built, whose agreement rows read the state's legal
        // documents.
        co_await _loadLegalDocuments();
        if (!alive)
            co_return;
        const QJsonValue verification =
            co_await _request(QStringLiteral("/verification/status"), open);
        if (!alive)
            co_return;
        if (!configured(verification) || !configured(privacy)) {
            _showNotice(kUnavailable);
            co_return;
        }
        const QStringList kinds = offeredKinds(verification.toObject());
        dialog = new AccountAccessDialog(*this, recovering, _accountType, privacy.toObject(), kinds,
                                         _dialogHost());
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!alive || !dialog || result != QDialog::Accepted) {
            delete dialog.data();
            co_return;
        }
        // Everything needed later is copied out here, before the dialog is deleted.
        const QJsonObject answer = dialog->answer();
        const QString account = dialog->account();
        const bool reset = dialog->recovering();
        const bool email = dialog->identityKind() == QLatin1String("email");
        delete dialog.data();
        if (reset) {
            _showNotice(email ? QStringLiteral("如账号与邮箱匹配，密码已更新，请重新登录。")
                              : QStringLiteral("如账号与手机号匹配，密码已更新，请重新登录。"));
            co_return;
        }

        // The new account is in at once: no password change or privacy notice to pass, as
        // the registration itself carried the notice's version and its acceptance.
        ++_sessionGeneration;
        _verifyingSession = false;
        _renewSession(false);
        const QJsonValue token = answer.value(QStringLiteral("token"));
        // The exception lands in the handler below, so a registration without a usable token is
        // shown as an error and no session is saved.
        if (!token.isString() || token.toString().isEmpty())
            throw FormatError(QStringLiteral("注册结果缺少登录凭证，请直接登录。"));
        _token = token.toString();
        _user = answer.value(QStringLiteral("user")).toObject();
        co_await _saveSession();
        if (!alive)
            co_return;
        _username->setText(account);
        _password->setText(QString());
        // The role in the server's answer picks the first page, not the account type chosen in the
        // dialog.
        const bool provider =
            _user && _user->value(QStringLiteral("role")) == QJsonValue(QStringLiteral("provider"));
        _update([&] {
            _loggingIn = true;
            _loginNotice.reset();
            _navIndex = provider ? NavAccount : NavHome;
        });
        _connectRealtime();
        co_await _loadSessionLists();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
    // Reached with a dialog only when something threw while it existed; after a normal delete the
    // QPointer is null, so nothing is deleted twice.
    if (dialog)
        delete dialog.data();
    if (!alive)
        co_return;
    // Clears the flag after success and after a failure in _loadSessionLists() alike.
    if (_loggingIn)
        _update([&] { _loggingIn = false; });
}

} // namespace yvn
