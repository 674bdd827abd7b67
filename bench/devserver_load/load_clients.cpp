/*
 * Plays the clients of a load run: sockets that stay open, sockets that keep reconnecting and
 * pollers that use HTTP. A message frame on a SocketClient goes with its arrival time to the
 * PushLedger, which pairs it with the answered send and files the delay in the shared LoadStats;
 * deviations are counted there as errors. Nothing here locks, so the clients, the ledger and the
 * statistics belong on one thread, and its event loop has to run for signals, timers and
 * coroutines to advance. At the end the senders stop first, then the pollers catch up and the
 * ledger is settled.
 */
#include "load_clients.h"

#include "load_stats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace yvn::load {

namespace {
constexpr auto kPollInterval = std::chrono::seconds(5);
// Compared only when a pass begins, so the check goes out with the first pass more than 60 s after
// the previous one, not exactly on the minute.
constexpr qint64 kHealthEveryNs = 60'000'000'000;
// The page size of the client's quote and order lists.
constexpr int kListPage = 20;
// Filed like an HTTP route, which gives push delays the same percentiles and a row in the same
// table.
const QString kPushRoute = QStringLiteral("push: message sent → received on a socket");
} // namespace

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Leaves m_outstanding to the callers, because a push that came before the answer was never
// counted there. A send at 5'000'000 ns with an arrival at 12'500'000 ns is filed as 7.5 ms.
void PushLedger::deliver(qint64 sentAtNs, qint64 atNs) {
    ++m_delivered;
    m_stats.addTime(kPushRoute, double(atNs - sentAtNs) / 1e6);
}

// With sockets 1, 2 and 3 and a push already in on 2, socket 2 is delivered at once, 1 and 3 start
// waiting and m_outstanding rises by 2. Call it once per message with distinct sockets: a second
// call would deliver early arrivals again, and a repeated socket would be counted twice but stored
// once in the set, so the count could not return to zero.
void PushLedger::expect(qint64 messageId, const QList<int>& sockets, qint64 sentAtNs) {
    Entry& entry = m_entries[messageId];
    entry.answered = true;
    entry.sentAtNs = sentAtNs;
    for (int socket : sockets) {
        // The stored arrival time is used rather than the present one, so waiting for the sender's
        // answer does not lengthen the measured delay.
        const auto early = entry.arrived.constFind(socket);
        if (early != entry.arrived.cend()) {
            deliver(sentAtNs, *early);
        } else {
            entry.waiting.insert(socket);
            ++m_outstanding;
        }
    }
    // Early arrivals could not be judged while the members were unknown; this makes up for it.
    for (auto it = entry.arrived.cbegin(); it != entry.arrived.cend(); ++it) {
        if (!sockets.contains(it.key()))
            m_stats.addError(QStringLiteral("a message was pushed to a socket outside its "
                                            "conversation"));
    }
}

// The lookup creates an entry for an unknown id. It stays unanswered until expect() runs, and that
// is how settle() finds pushes that belong to no successful send.
void PushLedger::received(int socket, qint64 messageId, qint64 atNs) {
    Entry& entry = m_entries[messageId];
    // Checked before the insert, which would otherwise overwrite the first arrival time. The
    // repeat changes no delivery count.
    if (entry.arrived.contains(socket)) {
        m_stats.addError(QStringLiteral("a message was pushed twice to the same socket"));
        return;
    }
    entry.arrived.insert(socket, atNs);
    if (!entry.answered)
        return; // reconciled when the send is answered
    // remove() is true only if the socket was still awaited, so each awaited push lowers
    // m_outstanding exactly once.
    if (entry.waiting.remove(socket)) {
        --m_outstanding;
        deliver(entry.sentAtNs, atNs);
    } else {
        m_stats.addError(QStringLiteral("a message was pushed to a socket outside its "
                                        "conversation"));
    }
}

// Reads the entries without clearing them, so a second call would record the same errors again.
// Call it once, when late pushes have had their time to arrive.
void PushLedger::settle() {
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->answered) {
            m_stats.addError(QStringLiteral("a push of a message no client sent (or whose send "
                                            "failed)"));
            continue;
        }
        // One error per missing socket: a message still awaited on two sockets adds two.
        for (qsizetype i = 0; i < it->waiting.size(); ++i)
            m_stats.addError(QStringLiteral("a message push never arrived"));
    }
}

SocketClient::SocketClient(int index, Account account, PushLedger& ledger, LoadStats& stats)
    : m_index(index), m_account(std::move(account)), m_ledger(ledger), m_stats(stats) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &SocketClient::handleText);
    // Both this handler and the next stay quiet once m_closing is set. Before that, one broken
    // connection can raise both signals and so count under two descriptions.
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        if (!m_closing)
            m_stats.addError(QStringLiteral("a realtime socket was closed by the server (%1 %2)")
                                 .arg(int(m_socket.closeCode()))
                                 .arg(m_socket.closeReason()));
    });
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (!m_closing)
                    m_stats.addError(
                        QStringLiteral("realtime socket error: %1").arg(m_socket.errorString()));
            });
}

void SocketClient::open(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + m_account.token.toUtf8());
    m_socket.open(request);
}

void SocketClient::close() {
    // Set before close(), since the disconnect that follows would otherwise be recorded as the
    // server's doing. It is never reset.
    m_closing = true;
    m_socket.close();
}

void SocketClient::handleText(const QString& text) {
    // Text that is not a JSON object gives an empty object and an empty type, so it ends in the
    // last branch as an unexpected frame.
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = frame.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("ready")) {
        m_ready = true;
    } else if (type == QLatin1String("message")) {
        const qint64 id = frame.value(QStringLiteral("message"))
                              .toObject()
                              .value(QStringLiteral("id"))
                              .toInteger();
        // toInteger() gives 0 for an id that is absent or not a number, so this test covers those
        // cases too.
        if (id <= 0)
            m_stats.addError(QStringLiteral("a message push without a message id"));
        else
            m_ledger.received(m_index, id, nowNs());
        // Counts message frames as they come, including repeats and those without an id, so it can
        // exceed the ledger's deliveries.
        ++m_pushes;
    } else if (type == QLatin1String("unread")) {
        ++m_unreadFrames;
    } else {
        m_stats.addError(QStringLiteral("an unexpected realtime frame: %1").arg(type));
    }
}

// The signals drive the cycle: openAgain() starts the timeout, the greeting stops it and schedules
// the close, and the disconnect schedules the next openAgain(). With an instant greeting a cycle
// takes about 0.7 s, 200 ms held and 500 ms apart. A cycle is counted at the greeting, before the
// close.
ChurningSocket::ChurningSocket(Account account, LoadStats& stats)
    : m_account(std::move(account)), m_stats(stats) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(std::chrono::seconds(10));
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_stats.addError(QStringLiteral("a reconnecting realtime socket was not greeted within "
                                        "10 s"));
        // abort() drops the connection at once, where close() would first go through the closing
        // handshake with a server that is not responding.
        m_socket.abort();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        if (frame.value(QStringLiteral("type")).toString() != QLatin1String("ready"))
            return;
        m_timeout.stop();
        ++m_cycles;
        // Held for a moment, then closed by the client.
        QTimer::singleShot(std::chrono::milliseconds(200), this, [this] { m_socket.close(); });
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        m_timeout.stop();
        if (m_running)
            QTimer::singleShot(std::chrono::milliseconds(500), this, &ChurningSocket::openAgain);
    });
}

void ChurningSocket::start(const QUrl& url, std::chrono::milliseconds firstIn) {
    m_url = url;
    m_running = true;
    QTimer::singleShot(firstIn, this, &ChurningSocket::openAgain);
}

void ChurningSocket::stop() {
    // Cleared before the socket closes, so that the disconnect does not schedule another opening.
    m_running = false;
    m_timeout.stop();
    m_socket.close();
}

void ChurningSocket::openAgain() {
    // stop() may have come during the delay before this call, and the pending single shot is not
    // cancelled.
    if (!m_running)
        return;
    QNetworkRequest request(m_url);
    request.setRawHeader("authorization", "Bearer " + m_account.token.toUtf8());
    // Started before open(), so the 10 s cover connecting and the handshake as well as the
    // greeting.
    m_timeout.start();
    m_socket.open(request);
}

Poller::Poller(Account account, qint64 conversationId, bool conversationOpen, HttpTarget target)
    : m_account(std::move(account)), m_conversationId(conversationId),
      m_conversationOpen(conversationOpen), m_target(target) {
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_busy) {
            ++m_skipped;
            return;
        }
        pass();
    });
}

void Poller::start(std::chrono::milliseconds firstPassIn) {
    // The client checked the server's health as it started.
    m_lastHealthNs = nowNs();
    // The timer starts with the first pass, so the delay shifts all later ticks: 1200 ms gives
    // passes at 1.2, 6.2 and 11.2 s. Different delays keep pollers from asking in step.
    QTimer::singleShot(firstPassIn, this, [this] {
        m_timer.start();
        pass();
    });
}

// A pass already under way runs on to its end; busy() tells when it is over.
void Poller::stop() {
    m_timer.stop();
}

// m_cursor is the highest id seen: at 40, an answer with 41 and 43 moves it to 43, and the next
// request asks for what comes after 43. A failed call yields an empty array, so the cursor stays
// and the next fetch asks for the same range again.
QCoro::Task<> Poller::fetchMessages() {
    HttpCall call;
    call.path =
        QStringLiteral("/conversations/%1/messages?after=%2").arg(m_conversationId).arg(m_cursor);
    call.route = QStringLiteral("GET /conversations/{id}/messages?after=");
    call.token = m_account.token;
    QCoro::Task<HttpAnswer> task = send(m_target, call);
    const HttpAnswer answer = co_await std::move(task);
    for (const QJsonValue& entry : answer.json.toArray()) {
        const qint64 id = entry.toObject().value(QStringLiteral("id")).toInteger();
        // The cursor moves within the loop, so an answer out of order is reported too: 43 followed
        // by 41 is an error.
        if (id <= m_cursor)
            m_target.stats->addError(QStringLiteral("the poll received a message at or before its "
                                                    "cursor"));
        if (m_seen.contains(id))
            m_target.stats->addError(QStringLiteral("the poll received a message twice"));
        m_seen.insert(id);
        m_cursor = qMax(m_cursor, id);
    }
}

QCoro::Task<> Poller::pass() {
    // Set before the first suspension, so a tick that fires while a request is pending sees it.
    // The requests go out one after another, and send() records their failures, which is why most
    // answers are dropped here.
    m_busy = true;
    if (nowNs() - m_lastHealthNs > kHealthEveryNs) {
        m_lastHealthNs = nowNs();
        HttpCall health;
        health.path = QStringLiteral("/health");
        health.route = QStringLiteral("GET /health");
        QCoro::Task<HttpAnswer> task = send(m_target, health);
        co_await std::move(task);
    }
    if (m_conversationOpen) {
        QCoro::Task<> messages = fetchMessages();
        co_await std::move(messages);
    }
    HttpCall conversations;
    conversations.path = QStringLiteral("/conversations");
    conversations.route = QStringLiteral("GET /conversations");
    conversations.token = m_account.token;
    QCoro::Task<HttpAnswer> listTask = send(m_target, conversations);
    co_await std::move(listTask);

    HttpCall quotes;
    quotes.path = QStringLiteral("/quotes?limit=%1&offset=0").arg(kListPage);
    if (m_conversationOpen)
        quotes.path += QStringLiteral("&conversation_id=%1").arg(m_conversationId);
    quotes.route = QStringLiteral("GET /quotes");
    quotes.token = m_account.token;
    QCoro::Task<HttpAnswer> quotesTask = send(m_target, quotes);
    co_await std::move(quotesTask);

    if (!m_conversationOpen) {
        HttpCall orders;
        orders.path = QStringLiteral("/orders?page=1&page_size=%1").arg(kListPage);
        orders.route = QStringLiteral("GET /orders");
        orders.token = m_account.token;
        QCoro::Task<HttpAnswer> ordersTask = send(m_target, orders);
        co_await std::move(ordersTask);
    }
    ++m_passes;
    m_busy = false;
}

// Run it after stop() and once busy() is false. It does not set m_busy, and two fetches from the
// same cursor would bring the same messages twice and report them as errors.
QCoro::Task<> Poller::catchUp() {
    if (!m_conversationOpen)
        co_return;
    QCoro::Task<> messages = fetchMessages();
    co_await std::move(messages);
}

} // namespace yvn::load
