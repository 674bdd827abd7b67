// Policy reminders: the collected reminders and the subscription that produces them.
#include "base/http_json.h"
#include "base/record_lists.h"
#include "hall/policy_reminders_dialog.h"
#include "hall/policy_services.h"
#include "hall/policy_subscription_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// The page size is also the end test: a full page is taken to mean that more may follow. With
// exactly 100 reminders, the requests at offsets 0 and 50 each return 50, and only the one at
// offset 100 returns none and ends the paging.
constexpr int kRemindersPage = 50;

QString remindersPath(int offset) {
    return QStringLiteral("/me/policy-reminders?") +
           encodeQuery({{QStringLiteral("limit"), QString::number(kRemindersPage)},
                        {QStringLiteral("offset"), QString::number(offset)}});
}

// Both pointers are taken by value, so they live in the coroutine and turn null if the page or
// dialog is destroyed during the request. The loadingMore() test keeps two overlapping loads from
// asking for the same offset.
QCoro::Task<> loadMoreReminders(QPointer<HomePageState> state,
                                QPointer<PolicyRemindersDialog> dialog) {
    if (!state || !dialog || dialog->loadingMore())
        co_return;
    dialog->setLoadingMore(true);
    try {
        const JsonList page =
            recordsOf(co_await state->_request(remindersPath(dialog->itemCount())));
        if (dialog) {
            dialog->appendItems(page);
            dialog->setMoreAvailable(page.size() == kRemindersPage);
        }
    } catch (...) {
        // A failed load leaves the item count and the "more" state as they were, so another try
        // asks for the same page.
        if (state)
            state->_showError(std::current_exception());
    }
    // Reached after success and failure alike; a flag left set would block every later load of
    // this dialog.
    if (dialog)
        dialog->setLoadingMore(false);
}

QCoro::Task<> saveSubscription(QPointer<HomePageState> state,
                               QPointer<PolicySubscriptionDialog> dialog) {
    if (!state || !dialog)
        co_return;
    // The body is fixed before sending starts, so edits made meanwhile don't change it.
    const RequestOptions options = RequestOptions::post(dialog->payload());
    // The captures belong to the function object and not to the coroutine's frame, so the object
    // must be kept until the task it returned has finished.
    std::function<QCoro::Task<>()> send = [state, options]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/me/policy-subscriptions"), options);
    };
    co_await submitDialog(state, dialog, std::move(send));
}

} // namespace

QCoro::Task<> HomePageState::_showPolicyReminders() {
    auto alive = _alive();
    JsonList first;
    try {
        // The first page is fetched before the dialog exists, so a failure shows an error and
        // opens nothing.
        first = recordsOf(co_await _request(remindersPath(0)));
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
        co_return;
    }
    if (!alive)
        co_return;
    // The callback needs the dialog, which doesn't exist until its constructor returns. Both share
    // this holder, which is filled right afterwards and turns null with the dialog.
    auto dialogRef = std::make_shared<QPointer<PolicyRemindersDialog>>();
    auto* dialog = new PolicyRemindersDialog(
        first, first.size() == kRemindersPage,
        [alive, dialogRef] { loadMoreReminders(alive, *dialogRef); }, _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (!*dialogRef)
        co_return;
    // The choice is copied out before the dialog is released, because showing the article may go
    // on long after the dialog is gone.
    const std::optional<QJsonObject> chosen = dialog->chosen();
    dialog->deleteLater();
    if (chosen && alive)
        co_await _showArticle(*chosen);
}

QCoro::Task<> HomePageState::_policyReminderSettings() {
    auto alive = _alive();
    // The controllers have no parent, so each way out of this coroutine has to delete them.
    auto* keywords = new TextController;
    auto* region = new TextController;
    bool enabled = false;
    try {
        const QJsonObject subscription =
            (co_await _request(QStringLiteral("/me/policy-subscriptions"))).toObject();
        keywords->setText(recordText(subscription, QStringLiteral("keywords")));
        // A missing or null region becomes "全国", while a region saved as an empty text stays
        // empty.
        const QJsonValue savedRegion = subscription.value(QStringLiteral("region"));
        region->setText(savedRegion.isUndefined() || savedRegion.isNull()
                            ? QStringLiteral("全国")
                            : recordText(subscription, QStringLiteral("region")));
        const QJsonValue on = subscription.value(QStringLiteral("enabled"));
        // Accepts true or the number 1. Anything else, such as 2 or the text "true", leaves the
        // switch off.
        enabled = (on.isBool() && on.toBool()) || (on.isDouble() && on.toDouble() == 1);
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
        delete keywords;
        delete region;
        co_return;
    }
    if (!alive) {
        delete keywords;
        delete region;
        co_return;
    }
    auto dialogRef = std::make_shared<QPointer<PolicySubscriptionDialog>>();
    auto* dialog = new PolicySubscriptionDialog(
        keywords, region, enabled, [alive, dialogRef] { saveSubscription(alive, *dialogRef); },
        _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (*dialogRef)
        dialog->deleteLater();
    // The dialog's fields are bound to the controllers, and deleteLater() only queues the dialog's
    // deletion. The wait lets the event loop carry it out before the controllers go.
    co_await _delay(std::chrono::milliseconds(300));
    delete keywords;
    delete region;
}

} // namespace yvn
