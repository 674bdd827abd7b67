// The institution's city and service regions.
#include "provider/location_dialog.h"
#include "provider/provider_rules.h"
#include "state/dialog_submit.h"
#include "state/home_page_state.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Posts the trimmed city and the regions split into a list, then refreshes the page data that
// depends on them. Both texts are read before the first wait.
QCoro::Task<> saveLocation(QPointer<HomePageState> state, QPointer<LocationDialog> dialog,
                           TextController* city, TextController* regions) {
    const RequestOptions options = RequestOptions::post(
        QJsonObject{{QStringLiteral("city"), city->text().trimmed()},
                    {QStringLiteral("service_regions"),
                     QJsonArray::fromStringList(splitServiceRegions(regions->text()))}});
    std::function<QCoro::Task<>()> send = [state, options]() -> QCoro::Task<> {
        co_await state->_request(QStringLiteral("/provider/location"), options);
    };
    const bool saved = co_await submitDialog(state, dialog, std::move(send));
    // Covers only the reloads. An error here reaches the page after the location has already been
    // saved. The page is checked again after each wait, since it may close in between.
    try {
        if (!saved || !state)
            co_return;
        co_await state->_loadProviderServices();
        if (!state)
            co_return;
        // The public hall lists the institution under its new regions.
        co_await state->_loadServices();
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
    }
}

} // namespace

// Prefills the fields from the loaded profile, turning the stored region list into editable text,
// which saveLocation splits again.
QCoro::Task<> HomePageState::_editProviderLocation() {
    auto* city = new TextController(_providerProfile.value(QStringLiteral("city")).toString());
    auto* regions = new TextController(
        serviceRegionsText(_providerProfile.value(QStringLiteral("service_regions"))));
    // Filled once the dialog exists, because the save callback is needed to construct it.
    auto dialogRef = std::make_shared<QPointer<LocationDialog>>();
    auto* dialog = new LocationDialog(city, regions,
                                      _quietStarter([dialogRef, city, regions](HomePageState& s) {
                                          return saveLocation(&s, *dialogRef, city, regions);
                                      }),
                                      _dialogHost());
    *dialogRef = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (*dialogRef)
        dialog->deleteLater();
    // Keeps the controllers alive until the event loop has had time to delete the dialog that uses
    // them.
    co_await _delay(std::chrono::milliseconds(300));
    delete city;
    delete regions;
}

} // namespace yvn
