// The actions behind the quote panel's buttons: the owner's quote editor and withdrawal,
// either side's confirmation, and the customer's order placement with its lasting
// idempotency key.
#include "base/request_errors.h"
#include "platform/platform.h"
#include "state/home_page_state.h"
#include "trade/quote_confirm_dialog.h"
#include "trade/quote_editor_dialog.h"
#include "trade/trade_rules.h"

#include <QJsonArray>
#include <QtEndian>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Strings pass as they are, and numbers are written out, so 1200 gives "1200". A missing or null
// value gives an empty text.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Joins four random bytes with the highest first, so 00 00 01 02 gives 258. A short answer throws
// instead of yielding a weaker number; in _placeOrder this happens before the request, so no order
// goes out with such a key.
quint32 secureRandomNumber() {
    const QByteArray bytes = Platform::instance().secureRandom().bytes(4);
    if (bytes.size() != 4)
        throw PlainError(QStringLiteral("无法生成下单请求编号，请重试。"));
    return qFromBigEndian<quint32>(bytes.constData());
}

// Saves the editor's content as a new quote or a revision, with the dialog kept open and its
// buttons disabled meanwhile.
QCoro::Task<> saveQuote(QPointer<HomePageState> state, QPointer<QuoteEditorDialog> dialog,
                        int generation, QJsonObject conversation, std::optional<QJsonObject> quote,
                        QJsonObject body) {
    // The arguments are held by value because this coroutine outlives the click that started it.
    // The session number dates from when the editor was opened, so a quote written under one login
    // is not sent under the next.
    if (!state || state->_sessionGeneration != generation)
        co_return;
    if (dialog) {
        dialog->setSaving(true);
        dialog->setError(std::nullopt);
    }
    try {
        const RequestOptions options = RequestOptions::post(body);
        // Quote 7 is revised at /quotes/7/revise; without a quote a new one is created at /quotes.
        const QString path = quote ? QStringLiteral("/quotes/%1/revise")
                                         .arg(quote->value(QStringLiteral("id")).toInteger())
                                   : QStringLiteral("/quotes");
        co_await state->_request(path, options);
        // Reached only when the server took the quote. A failure jumps to the handler instead,
        // which leaves the editor open with its text and shows the reason there.
        if (dialog)
            dialog->accept();
        if (state)
            co_await state->_loadQuotes();
    } catch (...) {
        if (dialog)
            dialog->setError(errorText(std::current_exception()));
    }
    // Runs after success and failure alike. Once accepted, the dialog may already have been
    // deleted by _editQuote, so the pointer is tested again after each wait.
    if (dialog)
        dialog->setSaving(false);
    Q_UNUSED(conversation);
}

QCoro::Task<> sendConfirmation(QPointer<HomePageState> state, QPointer<QuoteConfirmDialog> dialog,
                               int generation, QJsonObject quote) {
    // Follows the same course as saveQuote: check the session, lock the buttons, send, then close
    // the dialog or show the error in it.
    if (!state || state->_sessionGeneration != generation)
        co_return;
    if (dialog) {
        dialog->setSaving(true);
        dialog->setError(std::nullopt);
    }
    try {
        // The revision sent is that of the quote the dialog displayed, so the consent names the
        // exact version that was read, even if the list has since been reloaded.
        const RequestOptions options = RequestOptions::post(
            QJsonObject{{QStringLiteral("revision"), quote.value(QStringLiteral("revision"))},
                        {QStringLiteral("accepted"), true}});
        const QString path =
            QStringLiteral("/quotes/%1/confirm").arg(quote.value(QStringLiteral("id")).toInteger());
        co_await state->_request(path, options);
        if (dialog)
            dialog->accept();
        if (state)
            co_await state->_loadQuotes();
    } catch (...) {
        if (dialog)
            dialog->setError(errorText(std::current_exception()));
    }
    if (dialog)
        dialog->setSaving(false);
}

// The institution's listed and approved services, fresh from the workbench's own list.
QCoro::Task<JsonList> quotableServices(QPointer<HomePageState> state) {
    // The state must be alive on entry, as it is tested only after the load. For a user who is not
    // the owner the load returns at once and leaves the list as it was.
    co_await state->_loadProviderServices();
    JsonList candidates;
    if (!state)
        co_return candidates;
    for (const QJsonObject& service : state->_providerServices) {
        // Only a real JSON true counts as active; a 1 or the text "true" does not match.
        if (service.value(QStringLiteral("active")) == QJsonValue(true) &&
            service.value(QStringLiteral("review_status")).toString() == QStringLiteral("approved"))
            candidates.append(service);
    }
    co_return candidates;
}

// Removes a stored order key that could not be removed right after its order went through;
// a few tries, a while apart, since a settings file that refused once is often locked briefly.
QCoro::Task<> removeStoredKeyLater(QString entry) {
    // The wait comes before each try, since the caller has just failed to remove the entry. The
    // last try is thus at least 150 seconds after the start; if it fails too, the entry stays
    // stored and nothing is reported.
    for (int attempt = 0; attempt < 5; ++attempt) {
        co_await HomePageState::_delay(std::chrono::seconds(30));
        try {
            co_await Platform::instance().prefs().remove(entry);
            co_return;
        } catch (...) {
        }
    }
}

} // namespace

// Opens the editor for a new quote, or for a revision when one is given, and waits until it
// closes. Saving runs beside this wait through saveQuote, which can fail and be repeated while the
// same dialog stays open.
QCoro::Task<> HomePageState::_editQuote(std::optional<QJsonObject> quote) {
    if (!_activeConversation || isStaffUser(_user))
        co_return;
    const int generation = _sessionGeneration;
    auto alive = _alive();
    const JsonList candidates = co_await quotableServices(alive);
    // Loading the services takes time, so the login and the open conversation are checked once
    // more before anything is read from them.
    if (!alive || _sessionGeneration != generation || !_activeConversation)
        co_return;
    if (candidates.isEmpty()) {
        _showError(
            std::make_exception_ptr(PlainError(QStringLiteral("请先准备已审核上架的服务。"))));
        co_return;
    }
    // The editor can only offer the candidates. A revision whose service is not among them would
    // open with another service selected, so it is refused here.
    if (quote) {
        const qint64 serviceId = quote->value(QStringLiteral("service_id")).toInteger();
        const bool listed = std::any_of(candidates.begin(), candidates.end(), [&](const auto& s) {
            return s.value(QStringLiteral("id")).toInteger() == serviceId;
        });
        if (!listed) {
            _showError(std::make_exception_ptr(
                PlainError(QStringLiteral("该报价对应的服务当前未上架，请先检查服务审核状态。"))));
            co_return;
        }
    }
    // A copy, so the quote still goes to the conversation it was begun in if the user opens
    // another one meanwhile.
    const QJsonObject conversation = *_activeConversation;
    const QJsonObject first = candidates.first();
    const qint64 serviceId = quote ? quote->value(QStringLiteral("service_id")).toInteger()
                                   : first.value(QStringLiteral("id")).toInteger();
    // Takes the value of the quote being revised when it has one, otherwise the fallback. A new
    // quote therefore starts with the first service's description as its content and with scope,
    // amount and expiry empty.
    const auto initial = [&](const char* key, const QString& fallback = {}) {
        return quote && hasValue(*quote, QLatin1String(key))
                   ? textOf(quote->value(QLatin1String(key)))
                   : fallback;
    };
    // These belong to this coroutine, not to the dialog: they are created before it and deleted at
    // the very end, after it is gone.
    QuoteEditorDialog::Holders holders{
        new TextController(
            initial("service_content", first.value(QStringLiteral("description")).toString())),
        new TextController(initial("service_scope")), new TextController(initial("amount")),
        new TextController(initial("expires_at"))};
    QPointer<QuoteEditorDialog> dialog =
        new QuoteEditorDialog(quote.has_value(), candidates, serviceId, holders, _dialogHost());
    connect(
        dialog.data(), &QuoteEditorDialog::saveRequested, this,
        [this, alive, dialog, generation, conversation, quote, holders] {
            if (!alive || !dialog)
                return;
            // Built anew on each click from what the fields hold at that moment, so a second
            // attempt after an error sends the corrected text.
            QJsonObject body{
                {QStringLiteral("service_id"), dialog->serviceId()},
                {QStringLiteral("conversation_id"), conversation.value(QStringLiteral("id"))},
                {QStringLiteral("customer_id"), conversation.value(QStringLiteral("peer_user_id"))},
                {QStringLiteral("service_content"), holders.content->text().trimmed()},
                {QStringLiteral("service_scope"), holders.scope->text().trimmed()},
                {QStringLiteral("amount"), holders.amount->text().trimmed()},
                {QStringLiteral("expires_at"), holders.validUntil->text().trimmed()}};
            if (quote)
                body.insert(QStringLiteral("revision"), quote->value(QStringLiteral("revision")));
            _startQuietly(saveQuote(alive, dialog, generation, conversation, quote, body));
        });
    // open() returns at once and the coroutine waits for the finished signal, so no nested event
    // loop runs while the dialog is up.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    delete dialog.data();
    // The fields may still be read while the closing dialog goes away.
    co_await _delay(std::chrono::milliseconds(300));
    for (TextController* holder :
         {holders.content, holders.scope, holders.amount, holders.validUntil})
        delete holder;
}

QCoro::Task<> HomePageState::_withdrawQuote(QJsonObject quote, std::function<void()> updated) {
    auto alive = _alive();
    const std::optional<QString> reason =
        co_await _askControlNote(QStringLiteral("撤回未下单报价的原因"));
    // No reason means the user cancelled the question, and the quote stays untouched.
    if (!alive || !reason)
        co_return;
    const RequestOptions options = RequestOptions::post(
        QJsonObject{{QStringLiteral("revision"), quote.value(QStringLiteral("revision"))},
                    {QStringLiteral("reason"), *reason}});
    const QString path =
        QStringLiteral("/quotes/%1/withdraw").arg(quote.value(QStringLiteral("id")).toInteger());
    // Nothing is caught here: a failed withdrawal goes on to whoever awaits this task, and neither
    // the reload nor the callback runs.
    co_await _request(path, options);
    if (!alive)
        co_return;
    co_await _loadQuotes();
    if (alive && updated)
        updated();
}

QCoro::Task<> HomePageState::_confirmQuote(QJsonObject quote) {
    // Taken before the dialog opens and compared in sendConfirmation at the click, so a
    // confirmation begun under one login is not sent under another.
    const int generation = _sessionGeneration;
    auto alive = _alive();
    QPointer<QuoteConfirmDialog> dialog = new QuoteConfirmDialog(quote, _dialogHost());
    connect(dialog.data(), &QuoteConfirmDialog::confirmRequested, this,
            [this, alive, dialog, generation, quote] {
                if (alive)
                    _startQuietly(sendConfirmation(alive, dialog, generation, quote));
            });
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    delete dialog.data();
}

// Sends the order under a key that stays the same over repeated attempts, in memory and in the
// settings. The order of steps matters: pick the key, store it, send, and forget it only after
// success. The result is true only when the order went through and the same session is still there
// to show it; errors are shown here and give false.
QCoro::Task<bool> HomePageState::_placeOrder(QJsonObject quote) {
    const int generation = _sessionGeneration;
    auto alive = _alive();
    try {
        const qint64 quoteId = quote.value(QStringLiteral("id")).toInteger();
        const qint64 userId = _user ? _user->value(QStringLiteral("id")).toInteger() : 0;
        const QString entry = pendingOrderPreferenceKey(_sessionScope(), userId, quoteId);
        // The map is keyed like the stored entry, so another account or server ordering a
        // quote with the same number never reuses this key.
        if (!_orderIdempotencyKeys.contains(entry))
            _orderIdempotencyKeys.insert(entry,
                                         newIdempotencyKey(_nowMicros(), secureRandomNumber()));
        // A candidate only. It is new on a first attempt, or the one kept from an earlier attempt
        // in this run.
        const QString held = _orderIdempotencyKeys.value(entry);
        Preferences& preferences = Platform::instance().prefs();
        const std::optional<QString> stored = co_await preferences.read(entry);
        if (!alive)
            co_return false;
        // The stored key wins over the one in memory. After a restart the map holds a freshly made
        // key while the settings may still hold the one already sent with a lost answer; using the
        // stored one makes this a repeat and not a second order.
        const QString key = stored && !stored->isEmpty() ? *stored : held;
        _orderIdempotencyKeys.insert(entry, key);
        // Written before the request goes out: a crash or a lost answer after this point
        // leaves the same key for the next attempt.
        co_await preferences.write(entry, key);
        if (!alive || _sessionGeneration != generation)
            throw SupersededRequest();

        const RequestOptions options =
            RequestOptions::post(QJsonObject{{QStringLiteral("quote_id"), quoteId},
                                             {QStringLiteral("quote_revision"),
                                              quote.value(QStringLiteral("revision"))}})
                .withHeader(QStringLiteral("Idempotency-Key"), key);
        // If this throws, the key stays in both places, so the next attempt for this quote sends
        // it again.
        const QJsonValue answer = co_await _request(QStringLiteral("/orders"), options);
        if (!alive)
            co_return false;
        _orderIdempotencyKeys.remove(entry);
        try {
            co_await preferences.remove(entry);
        } catch (...) {
            // The order stands; the stored key goes on a later try. Until then it could only be
            // sent again for this same quote, which the server answers with this same order.
            _startQuietly(removeStoredKeyLater(entry));
        }
        // The order belongs to the earlier session by now, so the new one gets no change of page
        // and no notice.
        if (!alive || _sessionGeneration != generation)
            co_return false;
        _update([this] { _activeConversation.reset(); });
        _selectNav(NavAccount, true);
        _showNotice(QStringLiteral("订单 ") +
                    textOf(answer.toObject().value(QStringLiteral("order_no"))) +
                    QStringLiteral(" 已提交"));
        co_return true;
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
    co_return false;
}

} // namespace yvn
