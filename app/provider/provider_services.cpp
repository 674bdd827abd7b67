// The institution's own services and profile: loading, listing toggle, add and edit.
#include "base/http_json.h"
#include "base/request_errors.h"
#include "chat/chat_rules.h"
#include "provider/provider_rules.h"
#include "provider/provider_session.h"
#include "provider/service_edit_dialog.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Reloads in order, and a failure of the first load skips the second and reaches the caller. The
// state is checked again after the first await because it can be destroyed while that load is
// suspended.
QCoro::Task<> reloadAfterChange(QPointer<HomePageState> state) {
    if (!state)
        co_return;
    co_await state->_loadProviderServices();
    if (!state)
        co_return;
    // The public hall follows the institution's change.
    co_await state->_loadServices();
}

// The values of one add or edit. The controllers are borrowed from _editProviderService, which
// deletes them once the dialog is done; an empty id means a new service.
struct ServiceForm {
    TextController* title;
    TextController* description;
    TextController* category;
    std::optional<qint64> id;
    bool active;
};

// Posts the form through submitDialog and reloads only after it reports success. The controllers
// are read before the first await, so the request keeps the values as they were at the click.
QCoro::Task<> saveService(QPointer<HomePageState> state, QPointer<ServiceEditDialog> dialog,
                          ServiceForm form) {
    // An id of 7 posts to /provider/services/7; without an id the post goes to the collection and
    // adds a service.
    const QString path = form.id ? QStringLiteral("/provider/services/%1").arg(*form.id)
                                 : QStringLiteral("/provider/services");
    const RequestOptions options = RequestOptions::post(
        QJsonObject{{QStringLiteral("title"), form.title->text().trimmed()},
                    {QStringLiteral("description"), form.description->text().trimmed()},
                    {QStringLiteral("category"), form.category->text().trimmed()},
                    {QStringLiteral("active"), form.active}});
    std::function<QCoro::Task<>()> send = [state, path, options]() -> QCoro::Task<> {
        co_await state->_request(path, options);
    };
    const bool saved = co_await submitDialog(state, dialog, std::move(send));
    if (!saved)
        co_return;
    // By now the save has succeeded, so a failed reload is reported through the page and not as a
    // failed save.
    try {
        co_await reloadAfterChange(state);
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
    }
}

} // namespace

// Does nothing for a user who is not the institution owner. Otherwise it replaces list and profile
// together, or leaves both as they were and throws.
QCoro::Task<> HomePageState::_loadProviderServices() {
    if (!isInstitutionOwner(_user))
        co_return;
    auto alive = _alive();
    // Remembered to recognise an answer that belongs to an earlier session: if the number differs
    // after the awaits, the result is dropped.
    const int generation = _sessionGeneration;
    // Both requests run at once; either failure fails the load and changes nothing.
    QCoro::Task<QJsonValue> servicesRequest = _request(QStringLiteral("/provider/services"));
    QCoro::Task<QJsonValue> profileRequest = _request(QStringLiteral("/provider/profile"));
    std::exception_ptr failure;
    QJsonValue services;
    QJsonValue profile;
    try {
        services = co_await std::move(servicesRequest);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the second
        // request still has to be awaited.
        failure = std::current_exception();
    }
    // The second request is awaited even after a failure of the first, so it never runs on
    // unobserved.
    try {
        profile = co_await std::move(profileRequest);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        // The services module shows it as its failure card; the caller reports it as well.
        if (alive && _sessionGeneration == generation && !isSuperseded(failure))
            _update([&] { _session->part<ProviderSession>().servicesError = errorText(failure); });
        std::rethrow_exception(failure);
    }
    if (!alive || _sessionGeneration != generation)
        co_return;
    // An answer that is not a list fails the load rather than emptying the list.
    const JsonList received = objectsOfList(services);
    // List, profile and cleared error change in one update, so a new list is not paired with an
    // old error. A profile that is not an object becomes an empty one.
    _update([&] {
        _providerServices = received;
        _providerProfile = profile.toObject();
        _session->part<ProviderSession>().servicesError.reset();
    });
}

// Sends the opposite of the listing state and no other field: a service whose active is false or
// missing is sent true. The record is taken by value so that it stays valid while the coroutine is
// suspended.
QCoro::Task<> HomePageState::_toggleProviderService(QJsonObject service) {
    auto alive = _alive();
    const QString path = QStringLiteral("/provider/services/%1")
                             .arg(service.value(QStringLiteral("id")).toInteger());
    const RequestOptions options =
        RequestOptions::post(QJsonObject{{QStringLiteral("active"), !serviceListed(service)}});
    try {
        co_await _request(path, options);
        co_await reloadAfterChange(alive);
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

// Runs one add (no service) or edit from opening the dialog to freeing its controllers. Saving
// happens in saveService, started by the dialog's callback, while this coroutine waits for the
// dialog to finish.
QCoro::Task<> HomePageState::_editProviderService(std::optional<QJsonObject> service) {
    const QJsonObject record = service.value_or(QJsonObject());
    auto* title = new TextController(record.value(QStringLiteral("title")).toString());
    auto* description = new TextController(record.value(QStringLiteral("description")).toString());
    auto* category = new TextController(
        service ? record.value(QStringLiteral("category")).toString() : QStringLiteral("企业服务"));
    // The dialog has no field for the listing state, so an edit sends the present one back
    // unchanged and a new service starts as listed.
    ServiceForm form{title, description, category, std::nullopt,
                     service ? serviceListed(record) : true};
    if (service)
        form.id = record.value(QStringLiteral("id")).toInteger();

    // The save callback is needed to construct the dialog it refers to. It therefore holds this
    // shared slot, which is filled once the dialog exists.
    auto dialogRef = std::make_shared<QPointer<ServiceEditDialog>>();
    auto* dialog = new ServiceEditDialog(!service, title, description, category,
                                         _quietStarter([dialogRef, form](HomePageState& s) {
                                             return saveService(&s, *dialogRef, form);
                                         }),
                                         _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (*dialogRef)
        dialog->deleteLater();
    // The controllers must outlive the dialog that was given them. The wait returns to the event
    // loop, which carries out deleteLater before they are deleted.
    co_await _delay(std::chrono::milliseconds(300));
    delete title;
    delete description;
    delete category;
}

} // namespace yvn
