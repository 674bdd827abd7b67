#include "backend/request_errors.h"
#include "shell/home_page_state.h"

namespace yvn {

namespace {
// The page size of the quote and order lists.
constexpr int kPollPage = 20;
} // namespace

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
    // (Steps 1 and 2, the conversations and the open conversation's messages, join here.)
    const bool conversationOpen = _activeConversation.has_value();
    // A refresh replaces the list with its first page, so it waits while the user has loaded
    // more than that, quotes as well as orders.
    if ((conversationOpen || _navIndex == 4) && !_quotesLoading && _quotes.size() <= kPollPage)
        co_await _loadQuotes();
    if (alive && _token && _navIndex == 4 && !_activeConversation && _ordersPage <= 1 &&
        !_ordersLoading)
        co_await _loadOrders();
    if (alive)
        _polling = false;
}

} // namespace yvn
