#pragma once

#include "dev_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace yvn::dev::test {

struct ApiResponse {
    int status = 0; // 0: no HTTP answer (connection failed)
    QByteArray raw;
    QJsonValue json;
    QString networkError;

    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    QString error() const { return json.toObject().value(QStringLiteral("error")).toString(); }
};

// Blocking calls against 127.0.0.1:<port>/api, the way the client sends them.
class ApiClient {
public:
    explicit ApiClient(quint16 port);

    ApiResponse get(const QString& path, const QString& token = {});
    ApiResponse post(const QString& path, const QJsonObject& body, const QString& token = {});
    ApiResponse send(const QByteArray& method, const QString& path, const QByteArray& body,
                     const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // A POST from another loopback address (127.0.0.2, ...): another requester to the server.
    ApiResponse postFrom(const QHostAddress& source, const QString& path, const QJsonObject& body);
    void setPort(quint16 port) { m_port = port; }

private:
    QNetworkAccessManager m_manager;
    quint16 m_port;
};

// A DevServer on an ephemeral port with a database in a temporary folder, fast password
// hashing, and the verification codes it "sends" kept for the test.
class TestServer {
public:
    explicit TestServer(std::function<void(DevServerConfig&)> adjust = {});
    ~TestServer();

    bool start();
    void stop();
    // Stops and starts a new server object on the same database (a process restart).
    bool restart(std::function<void(DevServerConfig&)> adjust = {});

    DevServer& server() { return *m_server; }
    quint16 port() const { return m_server ? m_server->port() : 0; }
    QString databasePath() const { return m_config.databasePath; }
    ApiClient& api() { return *m_api; }

    // The last code issued for an address and purpose; empty when none.
    QString lastCode(const QString& identity, const QString& purpose) const;
    int codesIssued() const { return int(m_codes.size()); }

    // Login helpers building the consent entries from GET /legal/documents.
    QJsonObject consentBody();
    QJsonObject loginBody(const QString& username, const QString& password);
    QString login(const QString& username, const QString& password);

    // Runs a statement on the server's database through a second connection (test set-up).
    void execSql(const QString& sql, const QVariantList& binds = {});

private:
    struct Code {
        QString purpose, identity, code;
    };

    QTemporaryDir m_dir;
    DevServerConfig m_config;
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    QList<Code> m_codes;
};

constexpr int kTestPasswordIterations = 1000;

// A realtime socket of one session that keeps every frame it receives.
struct RealtimeChannel {
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QList<QJsonObject> frames;

    RealtimeChannel(quint16 port, const QString& token);
    int count(const QString& type) const;
    QList<QJsonObject> all(const QString& type) const;
    QJsonObject last(const QString& type) const;
    void sync(qint64 conversationId, qint64 afterId);
};

// What every test class of a fresh server per test function shares: the server with its
// client, quiet info logs, and logins of the demo accounts by name. A test class overrides
// configure() to adjust the server and prepare() for what each test starts from.
class ServerTestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TestServer> m_server;

    ApiClient& api() { return m_server->api(); }
    virtual void configure(DevServerConfig& config) { Q_UNUSED(config) }
    virtual void prepare() {}
    // A demo account's token (empty when the login failed), and an account's id by its token.
    QString loginAs(const QString& username);
    qint64 userIdOf(const QString& token);

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

} // namespace yvn::dev::test
