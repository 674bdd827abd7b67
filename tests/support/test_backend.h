#pragma once

#include "patient_waits.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace yvn::test {

// One request as the backend received it.
struct RecordedRequest {
    QByteArray method;
    QString target;                        // path with query, e.g. "/api/services?limit=100"
    QString path;                          // without the query
    QString query;                         // without the "?"
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonObject json() const;
};

// What the backend answers to one request.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
    bool drop = false; // close the connection without answering

    static Reply json(const QJsonValue& value, int status = 200);
    static Reply raw(QByteArray bytes, int status = 200);
    static Reply empty(int status = 204);
    static Reply error(int status, const QString& message);
    static Reply dropped();
    Reply after(int milliseconds) const;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

// A real HTTP/1.1 and WebSocket server on 127.0.0.1 with an ephemeral port, scripted per
// test. Routes match the method and the path without its query; unmatched requests get
// 404. Every request and every WebSocket frame is recorded.
class TestBackend : public QObject {
    Q_OBJECT
public:
    explicit TestBackend(QObject* parent = nullptr);
    ~TestBackend() override;

    bool start();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>", "https://…" once TLS is on
    // Serves HTTPS and WSS with `configuration` from now on, instead of plain HTTP or the
    // previous certificate. When already listening, it listens again on the same port: to a
    // client, the same server now showing another certificate. Open connections stay.
    bool useTls(const QSslConfiguration& configuration);

    // TLS handshakes a client began, whatever became of them.
    int tlsHandshakes() const { return m_tlsHandshakes; }
    // Connections on which at least one byte of a request arrived (after decryption).
    int connectionsWithData() const { return m_connectionsWithData; }

    void on(const QByteArray& method, const QString& path, Reply reply);
    void on(const QByteArray& method, const QString& path, Handler handler);
    void remove(const QByteArray& method, const QString& path);
    // "/api/health" answering ok and the given schema version.
    void serveHealth(const QJsonValue& schemaVersion = 16, bool ok = true);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    int countOf(const QString& path) const { return requestsTo(path).size(); }
    void clearRequests() { m_requests.clear(); }

    // WebSocket at "/ws": accepted only with "authorization: Bearer <token>" when a token
    // is required; otherwise answered 401.
    void requireWebSocketToken(const QString& token) { m_wsToken = token; }
    // Holds every WebSocket handshake from now on, unanswered, until released: an opening
    // that lands exactly when the test says, however slow the machine.
    void holdWebSocketOpens() { m_wsHold = true; }
    // Answers held handshake number `index` of webSocketHandshakes(), if its client still
    // waits for it.
    void releaseWebSocketOpen(int index);
    // Held handshakes whose client still keeps its connection.
    int heldWebSocketOpens() const;
    void sendFrame(const QJsonObject& frame);
    void sendText(const QString& text);
    void closeWebSockets();
    QList<QJsonObject> receivedFrames() const { return m_frames; }
    QList<RecordedRequest> webSocketHandshakes() const { return m_handshakes; }
    int openWebSockets() const;

signals:
    void requestReceived(const QString& path);
    void webSocketConnected();
    // A WebSocket handshake arrived (already in webSocketHandshakes()); emitted before it is
    // answered, so a slot may still change what the backend accepts.
    void webSocketHandshakeReceived();
    void frameReceived(const QJsonObject& frame);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    void upgrade(QTcpSocket* socket, const RecordedRequest& handshake);
    void openWebSocket(QTcpSocket* socket);

    void listenOn(QTcpServer* server);

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    int m_tlsHandshakes = 0;
    int m_connectionsWithData = 0;
    QWebSocketServer* m_wsServer;
    QHash<QString, Handler> m_routes; // "METHOD path"
    QList<RecordedRequest> m_requests;
    QList<RecordedRequest> m_handshakes;
    QList<QJsonObject> m_frames;
    QList<QPointer<QWebSocket>> m_sockets;
    QString m_wsToken;
    bool m_wsHold = false;
    QHash<int, QPointer<QTcpSocket>> m_heldOpens; // by handshake index
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace yvn::test
