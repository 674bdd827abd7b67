/*
 * Runs the start-up sequence: the saved address and city, then the server check, the legal
 * documents and the session, one after another. Each wait may outlast the state object, so the
 * alive guard is tested before members are touched again.
 */
#include "backend/api_config.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

namespace yvn {

namespace {

QCoro::Task<std::optional<QString>> readPreference(QString key) {
    try {
        co_return co_await Platform::instance().prefs().read(key);
    } catch (...) {
        // An unreadable store counts as nothing saved.
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<> HomePageState::_loadApiAddress() {
    auto alive = _alive();
    const std::optional<QString> saved =
        co_await readPreference(QStringLiteral("yvn_api_base_url"));
    if (!alive)
        co_return;
    _update([&] { _apiRoot->setText(resolveApiBaseUrl(launchApiBaseFromEnvironment(), saved)); });

    const std::optional<QString> city = co_await readPreference(QStringLiteral("yvn_city"));
    if (!alive)
        co_return;
    // With nothing saved, the region keeps its present value.
    if (city)
        _update([&] { _region = *city; });

    co_await _checkServer();
    if (!alive)
        co_return;
    co_await _loadLegalDocuments();
    if (!alive)
        co_return;
    co_await _restoreSession();
    if (!alive)
        co_return;
    // Cleared last, so whoever waits for this flag finds the session step finished.
    _update([&] { _booting = false; });
}

} // namespace yvn
