#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace yvn::test {

// The network between the program and a real server on loopback. Every byte passes
// unchanged until the test breaks the realtime channel's connections: it cuts the open
// ones, refuses new ones, or holds the server's side of new ones back so that the opening
// reaches the program late (the server has accepted the socket and may already push to it).
class CuttingRelay : public QObject {
    Q_OBJECT
public:
    explicit CuttingRelay(quint16 target, QObject* parent = nullptr);
    ~CuttingRelay() override;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Drops every open WebSocket connection in both directions, as a broken network does.
    void cutWebSockets();
    // New WebSocket connections are dropped as soon as their handshake arrives.
    void setRefusingWebSockets(bool refusing) { m_refusing = refusing; }
    // What the server sends on a new WebSocket connection reaches the program this much
    // later (0: at once).
    void holdWebSocketAnswers(int milliseconds) { m_holdMs = milliseconds; }
    // WebSocket handshakes seen so far, refused ones included.
    int webSocketOpenings() const { return m_openings; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer; // from the client, not yet passed on
        QByteArray toClient; // from the server, held back
        bool inspected = false;
        bool webSocket = false;
        bool held = false;
    };
    void accept();
    void fromClient(Pair* pair);
    void fromServer(Pair* pair);
    void flush(Pair* pair);
    void drop(Pair* pair, bool abort);
    bool isOpen(const Pair* pair) const;

    QTcpServer* m_listener;
    quint16 m_target;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    bool m_refusing = false;
    int m_holdMs = 0;
    int m_openings = 0;
};

} // namespace yvn::test
