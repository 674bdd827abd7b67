/*
 * Accepts loopback connections and opens one connection to the target port for each, forming a
 * pair. Incoming bytes collect in the pair's two buffers: fromClient inspects the start of the
 * request before flush passes it on, and fromServer writes answers back unless they are held. Both
 * directions end in drop, which removes and frees the pair, so a raw Pair pointer is valid only
 * while m_pairs contains it.
 */
#include "cutting_relay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace yvn::test {

CuttingRelay::CuttingRelay(quint16 target, QObject* parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_target(target) {
    connect(m_listener, &QTcpServer::newConnection, this, &CuttingRelay::accept);
    // Port 0 lets the system pick a free port, which port() then reports.
    m_listener->listen(QHostAddress::LocalHost, 0);
}

CuttingRelay::~CuttingRelay() {
    // Each drop removes one pair, so the loop ends with an empty list.
    while (!m_pairs.empty())
        drop(m_pairs.back().get(), true);
}

quint16 CuttingRelay::port() const {
    return m_listener->serverPort();
}

QString CuttingRelay::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void CuttingRelay::cutWebSockets() {
    // Collected first, because drop erases from m_pairs and would invalidate the loop over it.
    std::vector<Pair*> sockets;
    for (const std::unique_ptr<Pair>& pair : m_pairs) {
        if (pair->webSocket)
            sockets.push_back(pair.get());
    }
    for (Pair* pair : sockets)
        drop(pair, true);
}

// Compares addresses without dereferencing, so it accepts a pointer whose pair has been freed.
bool CuttingRelay::isOpen(const Pair* pair) const {
    for (const std::unique_ptr<Pair>& open : m_pairs) {
        if (open.get() == pair)
            return true;
    }
    return false;
}

void CuttingRelay::accept() {
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        auto owned = std::make_unique<Pair>();
        // The address stays the same when the vector grows, since only the owning pointers move.
        Pair* pair = owned.get();
        m_pairs.push_back(std::move(owned));
        pair->client = client;
        pair->server = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(pair); });
        connect(pair->server, &QTcpSocket::connected, this, [this, pair] { flush(pair); });
        connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { fromServer(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { drop(pair, false); });
        connect(pair->server, &QTcpSocket::disconnected, this, [this, pair] { drop(pair, false); });
        pair->server->connectToHost(QHostAddress::LocalHost, m_target);
        // Picks up bytes that arrived before readyRead was connected.
        fromClient(pair);
    }
}

void CuttingRelay::fromClient(Pair* pair) {
    if (!pair->client)
        return;
    pair->toServer += pair->client->readAll();
    // "GET /ws" has 7 bytes, so 8 suffice to decide. A first fragment such as "GET /w" stays
    // buffered until more arrives.
    if (!pair->inspected && pair->toServer.size() >= 8) {
        pair->inspected = true;
        pair->webSocket = pair->toServer.startsWith("GET /ws");
        if (pair->webSocket) {
            ++m_openings;
            if (m_refusing) {
                // Frees the pair, so flush below must not be reached.
                drop(pair, true);
                return;
            }
            if (m_holdMs > 0) {
                pair->held = true;
                QTimer::singleShot(m_holdMs, this, [this, pair] {
                    if (!isOpen(pair))
                        return;
                    pair->held = false;
                    fromServer(pair);
                });
            }
        }
    }
    flush(pair);
}

void CuttingRelay::fromServer(Pair* pair) {
    if (!pair->server)
        return;
    pair->toClient += pair->server->readAll();
    // Held answers keep collecting in toClient and go out together when the timer calls this
    // again.
    if (pair->held || !pair->client || pair->toClient.isEmpty())
        return;
    pair->client->write(pair->toClient);
    pair->toClient.clear();
}

void CuttingRelay::flush(Pair* pair) {
    // Too early a call leaves the bytes buffered; the connected signal calls again.
    if (!pair->inspected || !pair->server ||
        pair->server->state() != QAbstractSocket::ConnectedState || pair->toServer.isEmpty())
        return;
    pair->server->write(pair->toServer);
    pair->toServer.clear();
}

void CuttingRelay::drop(Pair* pair, bool abort) {
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        if (it->get() != pair)
            continue;
        // Out of the list first: closing emits signals that look the pair up again.
        std::unique_ptr<Pair> owned = std::move(*it);
        m_pairs.erase(it);
        for (QTcpSocket* socket : {owned->client.data(), owned->server.data()}) {
            if (!socket)
                continue;
            // Prevents the disconnected signal from calling drop a second time for this pair.
            socket->disconnect(this);
            // A cut loses what was in flight; an orderly close lets it through first.
            if (abort)
                socket->abort();
            else
                socket->disconnectFromHost();
            // Deferred, because drop may be running inside a signal of this very socket.
            socket->deleteLater();
        }
        return;
    }
}

} // namespace yvn::test
