// The order list of the state: loading it page by page with its filters, and the
// transactions view that shows it under the quote panel.
#include "base/http_json.h"
#include "base/record_lists.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"
#include "trade/order_panel.h"
#include "trade/trade_rules.h"
#include "trade/transactions_view.h"

#include <QJsonArray>

namespace yvn {

namespace {

// Sent with every page request of the list. The page number only means something together with
// this size: at 20 a page, page 2 is rows 21 to 40, so a size that changed between two pages of
// one list would skip or repeat rows.
constexpr int kOrderPage = 20;

} // namespace

// Given filters replace the remembered ones and nullopt keeps them, so a refresh or a further page
// asks for the same selection as before. With more set, the page after the last one loaded is
// fetched; otherwise the list starts again at page 1. Without a token nothing is sent and the
// state stays as it is.
QCoro::Task<> HomePageState::_loadOrders(std::optional<QMap<QString, QString>> filters, bool more) {
    if (!_token)
        co_return;
    const QString token = *_token;
    if (filters)
        _orderFilters = *filters;
    // Each load takes a new number, and only the holder of the latest may write its result. If
    // load 4 is still waiting when load 5 starts, the answer to 4 finds the counter at 5 and is
    // dropped, whichever arrives first.
    const int seq = ++_ordersRequestSeq;
    const int page = more ? _ordersPage + 1 : 1;
    auto alive = _alive();
    _update([this] {
        _ordersLoading = true;
        _ordersError.reset();
    });
    QueryPairs query;
    for (auto it = _orderFilters.cbegin(); it != _orderFilters.cend(); ++it)
        query.append({it.key(), it.value()});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("page_size"), QString::number(kOrderPage)});
    // Asked again after the wait, because by then the state may be gone, another account may have
    // signed in, or a newer load may have started. In each case the answer or failure must not
    // reach the list.
    const auto current = [&] { return alive && _token == token && _ordersRequestSeq == seq; };
    try {
        const QString path = QStringLiteral("/orders?") + encodeQuery(query);
        const QJsonValue answer = co_await _request(path);
        if (current()) {
            JsonList received;
            int total = 0;
            QJsonObject stats;
            // A bare array carries no count or statistics, so its own length serves as the total
            // and the statistics become empty. An object brings all three.
            if (answer.isArray()) {
                received = recordsOf(answer);
                total = int(received.size());
            } else if (answer.isObject()) {
                const QJsonObject object = answer.toObject();
                received = recordsOf(object.value(QStringLiteral("items")));
                // A count that is no whole int (a hostile 1e300, say) reads as none.
                total = qMax(0, object.value(QStringLiteral("total")).toInt());
                stats = object.value(QStringLiteral("stats")).toObject();
            } else {
                throw FormatError(QStringLiteral("订单加载失败，请检查网络后重试。"));
            }
            _update([&] {
                // Only a further page adds to the rows on show; page 1 replaces them, which also
                // drops orders that no longer match the filters.
                if (more)
                    appendNewById(_orders, received);
                else
                    _orders = received;
                // The page moves on only after a success. If page 3 fails, this still says 2 and
                // the next attempt asks for page 3 again.
                _ordersPage = page;
                _ordersTotal = total;
                _orderStats = stats;
            });
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (current()) {
            // A refusal by the server says why in its own words; only a failed connection
            // gets the network hint.
            const bool refused = httpStatusOf(failure) > 0;
            _update([&] {
                _ordersError = refused ? errorText(failure)
                                       : QStringLiteral("订单加载失败，请检查网络后重试。");
            });
        }
    }
    // Leaves the token out, unlike the check above: after a change of account this load may no
    // longer store its rows, but it still has to end the loading state it began. A newer load
    // keeps the flag for itself.
    if (alive && _ordersRequestSeq == seq)
        _update([this] { _ordersLoading = false; });
}

QWidget* HomePageState::_transactionsView(TransactionsSide side) {
    QPointer<HomePageState> alive = _alive();
    const bool providerView = side != TransactionsSide::Customer;
    // Builds a complete snapshot of the state with its callbacks. It runs once for the new panel
    // and again on each change, so role checks such as the ones for the owner and staff below
    // follow the current user.
    auto dataNow = [this, alive, providerView] {
        OrderPanelData data;
        data.orders = _orders;
        data.providerView = providerView;
        data.total = _ordersTotal;
        data.stats = _orderStats;
        data.loading = _ordersLoading;
        data.error = _ordersError;
        data.filters = _orderFilters;
        data.canAct = !isStaffUser(_user);
        // Stays empty when nobody is signed in or the user record has no id, so the panel never
        // gets a made-up 0.
        if (_user && hasValue(*_user, QStringLiteral("id")))
            data.currentUserId = _user->value(QStringLiteral("id")).toInteger();
        data.onFilter = _quietStarterTaking<const OrderFilters&>(
            [](HomePageState& s, const OrderFilters& filters) { return s._loadOrders(filters); });
        data.onLoadMore =
            _quietStarter([](HomePageState& s) { return s._loadOrders(std::nullopt, true); });
        data.onRefresh = _quietStarter([](HomePageState& s) { return s._loadOrders(); });
        data.onContact = [alive](const QString& username) {
            if (alive)
                alive->_consultInstitution(username);
        };
        data.onDecide = _quietStarterTaking<const QJsonObject&, bool>(
            [](HomePageState& s, const QJsonObject& order, bool accept) {
                return s._decideOrder(order, accept);
            });
        data.onChangeStatus = _quietStarterTaking<const QJsonObject&, const QString&>(
            [](HomePageState& s, const QJsonObject& order, const QString& status) {
                return s._changeOrder(order, status);
            });
        data.onRequestCancel =
            _quietStarterTaking<const QJsonObject&>([](HomePageState& s, const QJsonObject& order) {
                return s._changeOrder(order, QStringLiteral("cancelled"));
            });
        if (isOwnerUser(_user)) {
            data.onAssignStaff = _quietStarterTaking<const QJsonObject&>(
                [](HomePageState& s, const QJsonObject& order) {
                    return s._assignStaff(QStringLiteral("order"),
                                          order.value(QStringLiteral("id")).toInteger());
                });
        }
        // Everyone who sees an order may keep its record.
        data.onExport =
            _quietStarterTaking<const QJsonObject&>([](HomePageState& s, const QJsonObject& order) {
                return s._exportOrderEvidence(order);
            });
        if (!isStaffUser(_user)) {
            data.onReport = _quietStarterTaking<const QJsonObject&>(
                [](HomePageState& s, const QJsonObject& order) { return s._reportOrder(order); });
        }
        return data;
    };
    auto* orders = new OrderPanel(dataNow());
    // With the panel as context object, the connection ends when the panel is destroyed, so the
    // handler cannot reach a deleted panel.
    connect(this, &HomePageState::changed, orders,
            [orders, dataNow] { orders->setData(dataNow()); });
    const auto quotes = [this](QWidget* parent) { return _quoteWidget(parent); };
    return new TransactionsView(side, quotes, orders,
                                _quietStarter([](HomePageState& s) { return s._loadOrders(); }));
}

} // namespace yvn
