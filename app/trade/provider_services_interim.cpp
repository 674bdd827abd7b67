// The institution's own services and profile, as the quote editor needs them. The
// workbench owns this load; this definition serves until the workbench joins and goes
// with it.
#include "hall/record_lists.h"
#include "shell/home_page_state.h"
#include "trade/trade_rules.h"

namespace yvn {

QCoro::Task<> HomePageState::_loadProviderServices() {
    if (!isOwnerUser(_user))
        co_return;
    const int generation = _sessionGeneration;
    auto alive = _alive();
    const QJsonValue services = co_await _request(QStringLiteral("/provider/services"));
    if (!alive || _sessionGeneration != generation)
        co_return;
    const JsonList received = recordsOf(services);
    _update([&] { _providerServices = received; });
}

} // namespace yvn
