#pragma once

#include "server_config.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace yvn::dev {

class Auth;
class RealtimeHub;
class Router;
struct ServerContext;

// The whole development backend in one object, so tests can run it in-process: open the
// database, create the demo data on first start, and serve the HTTP API under "/api" and the
// realtime channel at "/ws" on one port.
class DevServer : public QObject {
    Q_OBJECT

public:
    explicit DevServer(DevServerConfig config, QObject* parent = nullptr);
    ~DevServer() override;

    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QHostAddress address() const;
    QString databasePath() const;
    const DevServerConfig& config() const;

    int realtimeConnectionCount() const;

    // Test hook: moves the server's clock (codes and sessions expire by it).
    void advanceClock(qint64 seconds);
    // Test hook: answers every request for `path` (below "/api", query aside) with `status`
    // as a failing server would; 0 serves it again.
    void refusePath(const QString& path, int status);

Q_SIGNALS:
    // A verification code the server would have e-mailed; it is also written to the log.
    void verificationCodeIssued(const QString& purpose, const QString& identity,
                                const QString& username, const QString& code);

private:
    void handleHttp(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void pruneExpired();

    std::unique_ptr<ServerContext> m_context;
    std::unique_ptr<Auth> m_auth;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<RealtimeHub> m_realtime;
    std::unique_ptr<QHttpServer> m_http;
    QHash<QString, int> m_refusedPaths;
    QTimer m_pruneTimer;
    quint16 m_port = 0;
};

} // namespace yvn::dev
