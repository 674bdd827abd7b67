// The five-second poll: the fallback that keeps the open conversation and the lists current
// whether or not the realtime channel is open.
#include "base/http_json.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"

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
    const int generation = _sessionGeneration;
    std::exception_ptr failure;
    try {
        if (_activeConversation) {
            const qint64 conversationId =
                _activeConversation->value(QStringLiteral("id")).toInteger();
            const QString path = QStringLiteral("/conversations/%1/messages?after=%2")
                                     .arg(conversationId)
                                     .arg(_messagesPollAfter());
            try {
                const QJsonValue answer = co_await _request(path);
                if (!alive)
                    co_return;
                if (_sessionGeneration == generation && _activeConversation &&
                    _activeConversation->value(QStringLiteral("id")).toInteger() ==
                        conversationId) {
                    _appendMessages(objectsOfList(answer), true);
                }
            } catch (const SessionHttpException& e) {
                // Only an expired token ends the pass here: a refusal of this one chat (its
                // assignment revoked, say) must not stop the list from refreshing.
                if (e.status() == 401)
                    throw;
            } catch (const FormatError&) {
                // Nor does an answer that is not a message list; the next pass asks again.
            }
            if (!alive)
                co_return;
        }
        co_await _loadConversations();
        if (!alive)
            co_return;
        // A refresh replaces a list with its first page, so it waits while the user has
        // loaded more than that, quotes as well as orders.
        if ((_activeConversation || _navIndex == NavAccount) && !_quotesLoading &&
            _quotes.size() <= kPollPage)
            co_await _loadQuotes();
        if (!alive)
            co_return;
        if (_navIndex == NavAccount && !_activeConversation && _ordersPage <= 1 && !_ordersLoading)
            co_await _loadOrders();
        if (!alive)
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (!failure && _sessionGeneration == generation)
        // The backend answers again: what failed to go out goes now.
        _retryPendingMessages();
    if (failure) {
        const int status = httpStatusOf(failure);
        if (status == 401) {
            if (_sessionGeneration == generation) {
                co_await _logout();
                if (!alive)
                    co_return;
                _update([&] { _loginNotice = QStringLiteral("登录已过期，请重新登录。"); });
            }
        } else if (status == 0 && !isSuperseded(failure) && _sessionGeneration == generation) {
            const QString unreachable = QStringLiteral("后台暂不可达，消息会在恢复连接后重试");
            if (_connectionStatus != unreachable)
                _update([&] { _connectionStatus = unreachable; });
        }
    }
    _polling = false;
}

} // namespace yvn
