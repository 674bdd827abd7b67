/*
 * Keeps the list of open WebSocket connections, each tied to a user and a session, and carries
 * JSON frames both ways. An upgrade request is first judged on its route; the resulting socket is
 * then taken from the server, checked again, registered and greeted. Incoming texts go to the
 * handler registered for their type, after a check that the session still lives. Closing by
 * session or user only starts the close, and the entry goes when the socket reports its
 * disconnection, while closing everything empties the list at once.
 */
#include "realtime_hub.h"

#include "auth.h"
#include "json_answers.h"
#include "server_context.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRealtime, "yvn.devserver.realtime")

namespace yvn::dev {

namespace {
constexpr qint64 kMaxIncomingMessageBytes = 64 * 1024;
// A session that ended elsewhere can go on receiving pushes for about this long, unless its client
// sends a frame sooner or the session is closed explicitly.
constexpr int kRevalidateMs = 30 * 1000;

// Slots run from the event loop, where an exception must not escape: a failing store counts
// as "not authenticated".
std::optional<Caller> callerOf(const ServerContext& context, const QByteArray& header) {
    try {
        return context.auth->callerForToken(Auth::bearerToken(header));
    } catch (const std::exception& error) {
        qCWarning(lcRealtime) << "token check failed:" << error.what();
        return std::nullopt;
    }
}

// A failed check counts as an ended session, so an error in the store closes the sockets it was
// asked about.
bool sessionLive(const ServerContext& context, qint64 sessionId) {
    try {
        return context.auth->isSessionLive(sessionId);
    } catch (const std::exception& error) {
        qCWarning(lcRealtime) << "session check failed:" << error.what();
        return false;
    }
}
} // namespace

RealtimeHub::RealtimeHub(ServerContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    // Sessions also end by expiry or from another process' view of the same database;
    // a periodic look closes sockets whose session is gone.
    m_revalidateTimer.setInterval(kRevalidateMs);
    connect(&m_revalidateTimer, &QTimer::timeout, this, &RealtimeHub::dropStaleSessions);
    m_revalidateTimer.start();
}

// Runs while the connection list still exists, and cuts the sockets' signals before they are
// destroyed as children of this object.
RealtimeHub::~RealtimeHub() {
    closeAll();
}

void RealtimeHub::attach(QHttpServer* server) {
    m_server = server;
    connect(server, &QHttpServer::newWebSocketConnection, this,
            &RealtimeHub::acceptPendingConnections);
}

void RealtimeHub::handleUpgradeRequest(const QHttpServerRequest& request,
                                       QHttpServerResponder&& responder) {
    const auto refuse = [&responder](int status, const QString& message) {
        responder.write(
            errorBody(message),
            {{"Content-Type", "application/json; charset=utf-8"}, {"Connection", "close"}},
            static_cast<QHttpServerResponder::StatusCode>(status));
    };
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
        refuse(400, QStringLiteral("该地址仅用于实时消息连接。"));
        return;
    }
    const QByteArray header = request.value("authorization");
    if (header.isEmpty()) {
        refuse(401, QStringLiteral("请先登录。"));
        return;
    }
    // An unknown token and a failed check both end here as a 401; the case of no header at all was
    // answered above with its own message.
    const auto caller = callerOf(m_context, header);
    if (!caller) {
        refuse(401, QStringLiteral("登录已过期或已退出，请重新登录。"));
        return;
    }
    // Pushes belong to accounts in use; a temporary password must be replaced first.
    if (caller->mustChangePassword) {
        refuse(403, ::yvn::dev::refuse::passwordChangePendingMessage());
        return;
    }
    // Valid: write nothing; the socket goes on to the WebSocket handshake.
}

void RealtimeHub::acceptPendingConnections() {
    // Empties the whole queue, since several sockets may be waiting by the time this slot runs.
    while (m_server && m_server->hasPendingWebSocketConnections()) {
        // Releasing the smart pointer leaves the socket without an owner until it gets this hub as
        // its parent.
        QWebSocket* socket = m_server->nextPendingWebSocketConnection().release();
        if (!socket)
            break;
        socket->setParent(this);
        // QHttpServer 6.4 hands the socket over even after the route answered 401, so the
        // token is checked again here and a refused socket is dropped at once.
        const auto caller = callerOf(m_context, socket->request().rawHeader("authorization"));
        // These conditions must stay in step with those of the upgrade route. A socket refused
        // here never enters the list, so no push can reach it.
        if (!caller || caller->mustChangePassword) {
            // Aborted on the next turn: QHttpServer still touches the socket right after
            // handing it over, and an aborted socket there only produces warnings.
            QTimer::singleShot(0, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
        // Registered before the greeting goes out, so a client that has read "ready" can already
        // be reached by pushes.
        m_connections.append(Connection{socket, caller->userId, caller->sessionId});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { handleText(socket, text); });
        // Both connections name the hub as receiver, which lets closeAll cut them with one call.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
        qCInfo(lcRealtime) << "realtime connection opened for user" << caller->userId;
        send(socket, QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
    }
}

void RealtimeHub::handleText(QWebSocket* socket, const QString& text) {
    const auto it = std::find_if(m_connections.cbegin(), m_connections.cend(),
                                 [socket](const Connection& c) { return c.socket == socket; });
    if (it == m_connections.cend())
        return;
    // A copy, because closing the session or running a handler may change the list and leave the
    // iterator dangling.
    const Connection connection = *it;
    // Checked for each frame rather than left to the timer, so an ended session cannot act in
    // between.
    if (!sessionLive(m_context, connection.sessionId)) {
        closeSession(connection.sessionId);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON object is dropped without an answer, and the connection stays open.
    if (!document.isObject())
        return;
    const QJsonObject frame = document.object();
    const auto handler = m_handlers.constFind(frame.value(QStringLiteral("type")).toString());
    if (handler == m_handlers.constEnd())
        return;
    // An exception from a handler costs only this frame: it is logged and the socket stays
    // connected.
    try {
        (*handler)(connection, frame);
    } catch (const std::exception& error) {
        qCWarning(lcRealtime) << "frame handler failed:" << error.what();
    }
}

// There is one handler per type; registering a type again replaces the earlier one.
void RealtimeHub::setFrameHandler(const QString& type, FrameHandler handler) {
    m_handlers.insert(type, std::move(handler));
}

void RealtimeHub::send(QWebSocket* socket, const QJsonObject& frame) {
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// A user with several open sockets gets the frame on each. With none, the frame is lost, as
// nothing is queued.
void RealtimeHub::sendToUser(qint64 userId, const QJsonObject& frame) {
    for (const Connection& connection : std::as_const(m_connections)) {
        if (connection.userId == userId)
            send(connection.socket, frame);
    }
}

bool RealtimeHub::hasConnection(qint64 userId) const {
    return std::any_of(m_connections.cbegin(), m_connections.cend(),
                       [userId](const Connection& c) { return c.userId == userId; });
}

// Deletion is scheduled only if an entry was removed, so a repeated call for the same socket does
// nothing.
void RealtimeHub::forget(QWebSocket* socket) {
    const auto removed =
        m_connections.removeIf([socket](const Connection& c) { return c.socket == socket; });
    if (removed > 0)
        socket->deleteLater();
}

void RealtimeHub::closeSession(qint64 sessionId) {
    // Walks a copy, because closing may report the disconnection at once, and forget would then
    // change the list during the loop.
    const QList<Connection> connections = m_connections;
    for (const Connection& connection : connections) {
        if (connection.sessionId == sessionId)
            connection.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                     QStringLiteral("session ended"));
    }
}

// Closes the sockets of all the user's sessions but does not end the sessions themselves, so a
// client with a live token can connect again.
void RealtimeHub::closeUser(qint64 userId) {
    const QList<Connection> connections = m_connections;
    for (const Connection& connection : connections) {
        if (connection.userId == userId)
            connection.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                     QStringLiteral("session ended"));
    }
}

void RealtimeHub::closeAll() {
    const QList<Connection> connections = m_connections;
    // Emptied first, so nothing sends to these sockets while they are torn down.
    m_connections.clear();
    for (const Connection& connection : connections) {
        // Must precede the abort, whose disconnected signal would otherwise call forget.
        connection.socket->disconnect(this);
        connection.socket->abort();
        connection.socket->deleteLater();
    }
}

void RealtimeHub::dropStaleSessions() {
    // Stale ids are gathered first and closed after the loop, since closing can change the list
    // being walked. An id already found stale is not looked up again for its other sockets.
    QList<qint64> stale;
    for (const Connection& connection : std::as_const(m_connections)) {
        if (!stale.contains(connection.sessionId) && !sessionLive(m_context, connection.sessionId))
            stale.append(connection.sessionId);
    }
    for (qint64 sessionId : stale)
        closeSession(sessionId);
}

} // namespace yvn::dev
