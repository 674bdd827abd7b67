#include "backend/request_errors.h"
#include "shell/home_page_state.h"

namespace yvn {

QCoro::Task<> HomePageState::_poll() {
    if (_polling)
        co_return;
    auto alive = _alive();
    if (!_token) {
        // Logged out: only a stored token still waiting for verification is retried.
        if (_verifyingSession)
            co_await _restoreSession();
        co_return;
    }
    _polling = true;
    // The per-session lists are refreshed here as their loaders join the program.
    if (alive)
        _polling = false;
}

} // namespace yvn
