// The realtime channel: one WebSocket per session that pushes new messages and unread changes.
#include "backend/api_config.h"
#include "live/realtime_frames.h"
#include "state/home_page_state.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>
#include <array>

namespace yvn {

namespace {

constexpr std::array<int, 5> kReconnectSeconds{2, 4, 8, 16, 30};

} // namespace

// Looks up the wait for a number of failed attempts, clamped to the table: 0 gives 2 units, 2
// gives 8, and 4 or more stay at 30. The unit comes from _realtimeLimits.
std::chrono::milliseconds HomePageState::_reconnectDelay(int attempts) const {
    const int index = qBound(0, attempts, int(kReconnectSeconds.size()) - 1);
    return _realtimeLimits.second * kReconnectSeconds[size_t(index)];
}

// Starts one connection attempt, unless there is no token, an attempt is running or a socket is in
// use. The attempt ends in one of three ways: connected, failed, or stopped by the timer. Each
// first checks that session and attempt are still the ones it began with, so a late outcome cannot
// disturb a newer attempt.
void HomePageState::_connectRealtime() {
    if (!_token || _realtimeConnecting || _realtimeSocket)
        return;
    _realtimeConnecting = true;
    const int generation = _sessionGeneration;
    const QString token = *_token;
    const int attempt = ++_realtimeAttempt;

    if (!_realtimeConnectTimer) {
        _realtimeConnectTimer = new QTimer(this);
        _realtimeConnectTimer->setSingleShot(true);
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The timer is reused between attempts. Without this, the handlers of earlier attempts would
    // pile up and run on each timeout.
    _realtimeConnectTimer->disconnect(this);
    _realtimeConnectTimer->setInterval(_realtimeLimits.connect);
    // The socket is held through a QPointer because a failed attempt may have deleted it before
    // the timer fires.
    connect(_realtimeConnectTimer, &QTimer::timeout, this,
            [this, generation, attempt, stalled = QPointer<QWebSocket>(socket)] {
                if (_sessionGeneration != generation || _realtimeAttempt != attempt)
                    return;
                // The attempt's late outcome no longer matches and is ignored.
                ++_realtimeAttempt;
                _realtimeConnecting = false;
                // Given up for good: otherwise every stalled attempt keeps a connection open.
                if (stalled) {
                    // Disconnected before the abort, so that the closing it causes does not also
                    // reach the failure handler below.
                    stalled->disconnect(this);
                    stalled->abort();
                    stalled->deleteLater();
                }
                _scheduleReconnect();
            });
    _realtimeConnectTimer->start();

    auto current = [this, generation, attempt, token] {
        return _sessionGeneration == generation && _realtimeAttempt == attempt && _token &&
               *_token == token;
    };
    connect(socket, &QWebSocket::connected, this, [this, socket, generation, current] {
        // Ends the connecting phase: the failure handler must not see this socket's later errors,
        // which belong to the handlers attached below.
        socket->disconnect(this);
        if (!current()) {
            // Too late (timed out, logged out or replaced): never adopt a second connection,
            // and leave the limit alone, which now belongs to the attempt running.
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (_realtimeConnectTimer)
            _realtimeConnectTimer->stop();
        _realtimeSocket = socket;
        _realtimeConnecting = false;
        // A successful connection resets the waits, so the next loss is retried after the shortest
        // one again.
        _reconnectAttempts = 0;
        auto adopted = [this, socket, generation] {
            return _sessionGeneration == generation && _realtimeSocket == socket;
        };
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, adopted](const QString& text) {
                    if (adopted())
                        _handleRealtime(text);
                });
        // An error is often followed by a disconnect, and both lead here. Ownership is noted
        // first, then the handlers are removed, so one loss schedules one reconnect. A socket that
        // is no longer the adopted one is just deleted.
        auto lost = [this, socket, adopted] {
            const bool mine = adopted();
            // Listening stops at the first error or closing.
            socket->disconnect(this);
            socket->deleteLater();
            if (mine)
                _realtimeDisconnected();
        };
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, lost);
        connect(socket, &QWebSocket::disconnected, this, lost);
    });
    // Handles an error or closing before the connection was made. The socket is released in either
    // case, but the timer and flags are left alone when a newer attempt owns them.
    auto failed = [this, socket, current] {
        socket->disconnect(this);
        socket->deleteLater();
        if (!current())
            return;
        if (_realtimeConnectTimer)
            _realtimeConnectTimer->stop();
        _realtimeConnecting = false;
        _scheduleReconnect();
    };
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, failed);
    connect(socket, &QWebSocket::disconnected, this, failed);

    QNetworkRequest request(realtimeUriForApiBase(_effectiveBase()));
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // Opened last, with the handlers already attached and the token in the request header.
    socket->open(request);
}

// Allows one pending reconnect at a time. A call made while the timer runs changes neither the
// wait nor the count, so repeated reports of one outage do not lengthen the delay.
void HomePageState::_scheduleReconnect() {
    if (!_token || (_reconnectTimer && _reconnectTimer->isActive()))
        return;
    const std::chrono::milliseconds delay = _reconnectDelay(_reconnectAttempts);
    ++_reconnectAttempts;
    if (!_reconnectTimer) {
        _reconnectTimer = new QTimer(this);
        _reconnectTimer->setSingleShot(true);
        connect(_reconnectTimer, &QTimer::timeout, this, [this] {
            // _connectRealtime returns at once while a socket is set, so the pointer is cleared
            // first.
            _realtimeSocket = nullptr;
            _connectRealtime();
        });
    }
    _reconnectTimer->start(delay);
}

void HomePageState::_realtimeDisconnected() {
    _realtimeSocket = nullptr;
    // Without a token the status text stays as it is, and _scheduleReconnect does nothing either.
    if (_token)
        _update([&] { _connectionStatus = QStringLiteral("实时消息断开，正在重连（轮询备用）"); });
    _scheduleReconnect();
}

// Asks for the messages after the current cursor. The reply arrives as a "sync" frame through
// _handleRealtime; without a socket nothing is sent.
void HomePageState::_requestConversationSync(const QJsonObject& conversation) {
    if (!_realtimeSocket)
        return;
    const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("sync")},
                            {QStringLiteral("conversation_id"), conversation.value("id")},
                            {QStringLiteral("after_id"), _messagesAfter()}};
    _realtimeSocket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// Carries out what readRealtimeFrame decided. The open conversation's id is read once, so the
// frame is judged and its receipt applied against the same conversation.
void HomePageState::_handleRealtime(const QString& text) {
    std::optional<qint64> open;
    if (_activeConversation)
        open = _activeConversation->value(QStringLiteral("id")).toInteger();
    const RealtimeFrameAction action = readRealtimeFrame(text, open);

    if (action.connected) {
        _update([&] { _connectionStatus = QStringLiteral("实时消息已连接"); });
        if (_activeConversation)
            _requestConversationSync(*_activeConversation);
        // The backend answers again: what failed to go out goes now.
        _retryPendingMessages();
    }
    if (action.receipt && open)
        _applyReceipt(*open, action.receipt->first, action.receipt->second);
    if (action.pushed && !_isOwnMessage(*action.pushed))
        emit peerMessageArrived(*action.pushed);
    if (!action.forOpenConversation.isEmpty()) {
        const qsizetype before = _messages.size();
        // Say the cursor is at 10 and message 13 is pushed: it is shown at once, and the sync then
        // fetches 11 and 12 too. A push already held adds nothing and asks for no sync, and a sync
        // reply never triggers another.
        _appendMessages(action.forOpenConversation, action.advancesCursor);
        // A new pushed message may have passed others still on their way: catch up.
        if (!action.advancesCursor && _messages.size() != before)
            _requestConversationSync(*_activeConversation);
    }
    if (action.reloadConversations)
        _start(_loadConversations());
}

} // namespace yvn
