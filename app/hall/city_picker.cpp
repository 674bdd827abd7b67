// Choosing the browsing city: typed, picked, or located once and named by the backend.
#include "base/request_errors.h"
#include "hall/city_picker_dialog.h"
#include "hall/hall_vocabulary.h"
#include "hall/location_service.h"
#include "hall/policy_services.h"
#include "platform/platform.h"
#include "platform/position_timeout.h"
#include "state/home_page_state.h"

#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Turns a position into a city name through the backend. An empty name becomes a PlainError, which
// locateForPicker() catches and shows as the picker's status. The state reference is used only to
// start the request, not after the coroutine resumes.
QCoro::Task<QString> cityOf(HomePageState& state, GeoPoint position) {
    const RequestOptions options =
        RequestOptions::post(QJsonObject{{QStringLiteral("latitude"), position.latitude},
                                         {QStringLiteral("longitude"), position.longitude},
                                         {QStringLiteral("consent"), true}});
    const QJsonValue answer = co_await state._request(QStringLiteral("/location/city"), options);
    const QString city = recordText(answer.toObject(), QStringLiteral("city"));
    if (city.isEmpty())
        throw PlainError(QStringLiteral("未识别到城市，请手动选择。"));
    co_return city;
}

// Runs detached from the picker, so the state or the dialog may be destroyed during either await;
// both are therefore guarded pointers and are tested again after each one.
QCoro::Task<> locateForPicker(QPointer<HomePageState> state, QPointer<CityPickerDialog> dialog) {
    if (!state)
        co_return;
    if (!state->_token) {
        if (dialog)
            dialog->setStatus(QStringLiteral("自动定位请先登录，也可直接手动选择城市。"));
        co_return;
    }
    state->_update([&] { state->_locating = true; });
    if (dialog) {
        dialog->setStatus(std::nullopt);
        dialog->setLocating(true);
    }
    try {
        // Made on first use; throws the "not supported" message when there is none.
        Platform::instance().locationAccess();
        // The local shared pointer keeps the access object alive while the lookup is suspended.
        std::shared_ptr<LocationAccess> access = Platform::instance().location;
        const GeoPoint position = co_await locateOnce(access);
        if (state) {
            // Stored even if the picker has closed, so that the next one can open with the
            // "position obtained" status; the city request is then skipped.
            state->_lastPosition = position;
            if (dialog) {
                const QString city = co_await cityOf(*state, position);
                if (dialog) {
                    dialog->setCityText(city);
                    dialog->setStatus(QStringLiteral("已定位到") + city +
                                      QStringLiteral("，点击确定使用该城市。"));
                }
            }
        }
    } catch (const PositionTimeout&) {
        if (dialog)
            dialog->setStatus(QStringLiteral("定位超时，请重试或手动选择城市。"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (dialog && !isSuperseded(error))
            dialog->setStatus(errorText(error));
    }
    // Through the state, so that a picker reopened meanwhile releases its button too.
    if (state)
        state->_update([&] { state->_locating = false; });
    // Needed when the state is gone and can no longer announce the end of the lookup.
    if (dialog)
        dialog->setLocating(false);
}

} // namespace

QCoro::Task<> HomePageState::_showCityPicker() {
    auto alive = _alive();
    // This coroutine owns the controller, which has no parent. The whole-country region is shown
    // as an empty field.
    auto* name = new TextController(_region == kWholeCountry ? QString() : _region);
    std::optional<QString> status;
    if (_lastPosition)
        status = QStringLiteral("已获取当前位置，请确认浏览城市。");
    // The callback is built before the dialog exists, so it shares this cell, which is filled
    // right after construction.
    auto dialogRef = std::make_shared<QPointer<CityPickerDialog>>();
    auto* dialog = new CityPickerDialog(
        name, status, _locating,
        [alive, dialogRef] {
            // The _locating test refuses a second lookup while one is running, even one begun from
            // an earlier picker.
            if (alive && *dialogRef && !alive->_locating)
                locateForPicker(alive, *dialogRef);
        },
        _dialogHost());
    *dialogRef = dialog;
    // A lookup started from an earlier picker may still be running.
    connect(this, &HomePageState::changed, dialog,
            [this, dialog] { dialog->setLocating(_locating); });
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    const std::optional<QString> city = dialog->chosenCity();
    dialog->deleteLater();
    // Returning to the event loop lets the deferred deletion run first, because the dialog still
    // points to the controller deleted below.
    co_await _delay(std::chrono::milliseconds(300));
    delete name;
    if (!city || !alive)
        co_return;

    _update([&] { _region = *city; });
    try {
        co_await Platform::instance().prefs().write(QStringLiteral("yvn_city"), *city);
    } catch (...) {
        // The city still applies for this run.
    }
    if (!alive)
        co_return;
    // Both loads are started before either is awaited, so they overlap, and both come after the
    // _region change they depend on.
    QCoro::Task<> content = _loadContent();
    QCoro::Task<> services = _loadServices();
    co_await std::move(content);
    co_await std::move(services);
}

} // namespace yvn
