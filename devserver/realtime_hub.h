#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QWebSocket;

namespace yvn::dev {

struct ServerContext;

// The realtime channel at "/ws": authenticated by the bearer token of the opening
// request, greets with {"type":"ready"} and keeps one entry per open socket so that other
// endpoint groups can push frames to a user.
class RealtimeHub : public QObject {
    Q_OBJECT

public:
    struct Connection {
        QWebSocket* socket = nullptr;
        qint64 userId = 0;
        qint64 sessionId = 0;
    };
    using FrameHandler = std::function<void(const Connection&, const QJsonObject&)>;

    explicit RealtimeHub(ServerContext& context, QObject* parent = nullptr);
    ~RealtimeHub() override;

    void attach(QHttpServer* server);
    // The "/ws" route: refuses the upgrade with 401 unless the token is valid. A valid
    // upgrade must write nothing, so that QHttpServer hands the socket to its WebSocket server.
    void handleUpgradeRequest(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    // Client frames by "type"; unknown types are ignored. The chat issue registers "sync".
    void setFrameHandler(const QString& type, FrameHandler handler);

    void sendToUser(qint64 userId, const QJsonObject& frame);
    bool hasConnection(qint64 userId) const;
    static void send(QWebSocket* socket, const QJsonObject& frame);

    void closeSession(qint64 sessionId);
    void closeUser(qint64 userId);
    void closeAll();
    int connectionCount() const { return int(m_connections.size()); }

private:
    void acceptPendingConnections();
    void handleText(QWebSocket* socket, const QString& text);
    void forget(QWebSocket* socket);
    void dropStaleSessions();

    ServerContext& m_context;
    QHttpServer* m_server = nullptr;
    QList<Connection> m_connections;
    QHash<QString, FrameHandler> m_handlers;
    QTimer m_revalidateTimer;
};

} // namespace yvn::dev
