// The quote list of the state: loading it page by page, the panel built from it and the
// "报价与确认" dialog of the open conversation.
#include "base/http_json.h"
#include "base/record_lists.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"
#include "trade/quote_panel.h"
#include "trade/quotes_sheet_dialog.h"
#include "trade/trade_rules.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Quotes asked for per request. The offset comes from the number of quotes already held, not from
// a page count.
constexpr int kQuotePage = 20;

// No conversation and a conversation without an id give the same nullopt, so _loadQuotes() can
// compare the results from before and after its request directly.
std::optional<qint64> conversationIdOf(const std::optional<QJsonObject>& conversation) {
    if (!conversation || !hasValue(*conversation, QStringLiteral("id")))
        return std::nullopt;
    return conversation->value(QStringLiteral("id")).toInteger();
}

// Runs an action, then the host's `updated`, whatever the action's outcome.
QCoro::Task<> thenUpdated(QCoro::Task<> action, std::function<void()> updated) {
    // The exception is held until updated() has run and is then thrown again, so the host
    // refreshes after a failure too and the awaiting code still learns of it.
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (updated)
        updated();
    if (failure)
        std::rethrow_exception(failure);
}

// The arguments are taken by value because the coroutine suspends in _placeOrder() and goes on
// after the click handler has returned. onOrdered runs only if the order was placed, and before
// updated; an exception skips both.
QCoro::Task<> orderThenNotify(QPointer<HomePageState> state, QJsonObject quote,
                              std::function<void()> onOrdered, std::function<void()> updated) {
    const bool ordered = co_await state->_placeOrder(quote);
    if (ordered && onOrdered)
        onOrdered();
    if (updated)
        updated();
}

} // namespace

QCoro::Task<> HomePageState::_loadQuotes(bool more) {
    if (!_token ||
        (_user && _user->value(QStringLiteral("role")).toString() == QStringLiteral("admin")))
        co_return;
    // These values identify this request. If request 4 is still waiting when request 5 starts, the
    // answer to 4 no longer matches _quotesRequestSeq and is dropped, whichever arrives first.
    const int seq = ++_quotesRequestSeq;
    const int generation = _sessionGeneration;
    const std::optional<qint64> conversation = conversationIdOf(_activeConversation);
    auto alive = _alive();
    _update([this] {
        _quotesLoading = true;
        _quotesError.reset();
    });

    // Loading more with 20 quotes held asks for offset 20. A plain reload asks for offset 0 and
    // replaces the list, so after two pages it goes back to the first one.
    QueryPairs query{{QStringLiteral("limit"), QString::number(kQuotePage)},
                     {QStringLiteral("offset"), QString::number(more ? _quotes.size() : 0)}};
    if (conversation)
        query.append({QStringLiteral("conversation_id"), QString::number(*conversation)});
    // `alive` must be tested first: the state may have been destroyed during the request, and the
    // other two tests read its members.
    const auto current = [&] {
        return alive && _sessionGeneration == generation && _quotesRequestSeq == seq;
    };
    try {
        const QString path = QStringLiteral("/quotes?") + encodeQuery(query);
        const QJsonValue answer = co_await _request(path);
        // The user may have switched conversation while the request ran. Such an answer is
        // ignored, but the loading flag is still cleared below.
        if (current() && conversationIdOf(_activeConversation) == conversation) {
            // Thrown into the catch below, so a malformed answer ends in the same error text as a
            // failed request.
            if (!answer.isObject())
                throw FormatError(QStringLiteral("报价读取失败，请重试。"));
            const QJsonObject page = answer.toObject();
            const JsonList received = recordsOf(page.value(QStringLiteral("items")));
            _update([&] {
                if (more)
                    appendNewById(_quotes, received);
                else
                    _quotes = received;
                // With 20 quotes held and a total of 45 there is more to load; with 45 held there
                // isn't. A missing total reads as 0 and ends the paging.
                _quotesHasMore = _quotes.size() < page.value(QStringLiteral("total")).toDouble();
            });
        }
    } catch (...) {
        if (current())
            _update([this] { _quotesError = QStringLiteral("报价读取失败，请重试。"); });
    }
    // Leaves out the session test that current() makes: after a session change with no newer load,
    // this request must still clear its own loading flag. A superseded request leaves the flag to
    // its successor.
    if (alive && _quotesRequestSeq == seq) {
        _update([this] { _quotesLoading = false; });
        _quotesRevision->increment();
    }
}

QWidget* HomePageState::_quoteWidget(QWidget* parent, bool expanded, std::function<void()> updated,
                                     std::function<void()> onOrdered) {
    QPointer<HomePageState> alive = _alive();
    // Built afresh for every refresh of the panel: the callbacks read the state when pressed.
    auto dataNow = [this, alive, expanded, updated, onOrdered] {
        QuotePanelData data;
        const bool conversationOpen = _activeConversation.has_value();
        bool anyOpen = false;
        // Looks at the whole list before the filter below, as `shown` depends on whether any quote
        // is still without an order.
        for (const QJsonObject& quote : _quotes)
            anyOpen = anyOpen || !hasValue(quote, QStringLiteral("order_id"));
        // Without a conversation only the quotes still to be ordered are listed; a first page
        // of ordered quotes still offers the next page rather than hiding the block.
        data.shown = conversationOpen || _quotesError || anyOpen || _quotesHasMore;
        for (const QJsonObject& quote : _quotes) {
            if (conversationOpen || !hasValue(quote, QStringLiteral("order_id")))
                data.quotes.append(quote);
        }
        data.expanded = expanded;
        data.isCustomer = isCustomerUser(_user);
        data.isOwner = isOwnerUser(_user);
        data.loading = _quotesLoading;
        data.error = _quotesError;
        // Tests the state at the press and creates the task only if it still exists. thenUpdated()
        // then refreshes the host after success and failure alike.
        const auto run = [alive, updated](auto makeTask) {
            if (alive)
                alive->_start(thenUpdated(makeTask(*alive), updated));
        };
        data.onConfirm = [run](const QJsonObject& quote) {
            run([quote](HomePageState& state) { return state._confirmQuote(quote); });
        };
        // Doesn't go through `run`, because closing the host's view with onOrdered has to come
        // before `updated`, and only after a placed order.
        data.onPlaceOrder = _starterTaking<const QJsonObject&>(
            [onOrdered, updated](HomePageState& s, const QJsonObject& quote) {
                return orderThenNotify(&s, quote, onOrdered, updated);
            });
        // Revising needs the conversation (its customer goes into the request); on the
        // transactions views the button is not offered.
        if (conversationOpen) {
            data.onEdit = [run](const QJsonObject& quote) {
                run([quote](HomePageState& state) { return state._editQuote(quote); });
            };
        }
        if (conversationOpen && data.isOwner) {
            data.onCreate = [run] { run([](HomePageState& state) { return state._editQuote(); }); };
        }
        // Unlike revising, withdrawing is offered without an open conversation too. `updated` is
        // handed to _withdrawQuote() instead of being wrapped around it.
        if (data.isOwner) {
            data.onWithdraw = _starterTaking<const QJsonObject&>(
                [updated](HomePageState& s, const QJsonObject& quote) {
                    return s._withdrawQuote(quote, updated);
                });
        }
        data.onRefresh = _quietStarter([](HomePageState& s) { return s._loadQuotes(); });
        if (_quotesHasMore) {
            data.onLoadMore = _quietStarter(&HomePageState::_loadQuotes, true);
        }
        return data;
    };
    auto* panel = new QuotePanel(dataNow(), parent);
    // The panel is the context object of both connections, so they end when it is destroyed and
    // the raw pointer isn't used after that. `expanded` is sent again each time, but setData()
    // leaves the fold as the user set it.
    const auto follow = [panel, dataNow] { panel->setData(dataNow()); };
    connect(this, &HomePageState::changed, panel, follow);
    connect(_quotesRevision, &ObservableInt::valueChanged, panel, follow);
    return panel;
}

QCoro::Task<> HomePageState::_showQuotesSheet() {
    auto alive = _alive();
    // Loads first, so the dialog opens with the current list. A failed load doesn't throw; the
    // dialog opens all the same and the panel shows the error.
    co_await _loadQuotes();
    if (!alive)
        co_return;
    // Shared with the panel's callbacks, which may run after this operation has ended (an
    // order placed from the dialog finishes later).
    auto sheet = std::make_shared<QPointer<QuotesSheetDialog>>();
    // The dialog's constructor needs this function before there is a dialog to point to, so it
    // captures the shared holder, which is filled right after construction.
    const auto panel = [this, sheet](QWidget* parent) {
        return _quoteWidget(parent, true, {}, [sheet] {
            if (*sheet)
                (*sheet)->accept();
        });
    };
    QPointer<QuotesSheetDialog> dialog = new QuotesSheetDialog(panel, _dialogHost());
    *sheet = dialog;
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // Also clears the QPointer in the shared holder, so an order that finishes later finds no
    // dialog to accept.
    delete dialog.data();
}

} // namespace yvn
