/*
 * Passes HTTP between a program and a server on loopback and breaks chosen requests at a chosen
 * stage. accept ties each program connection to its own server connection as a Pair; readClient
 * cuts the incoming bytes into whole requests, asks nextFault for a fault and queues what may pass
 * for flush, which writes once the server side is connected. Answers come back through readServer.
 * The flags in the Pair carry a fault from the moment it is picked to the later event where it
 * strikes.
 */
#include "request_fault_relay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace yvn::test {

namespace {

// The length of the first whole request in `data` (head and body), or 0 while incomplete.
qsizetype wholeRequestLength(const QByteArray& data) {
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    qsizetype bodyLength = 0;
    for (const QByteArray& line : data.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            bodyLength = trimmed.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line that ends the head. With that line found at byte 40 and
    // "Content-Length: 5" the total is 49, so 48 bytes in hand still give 0. A head without
    // Content-Length counts as having no body.
    const qsizetype total = headEnd + 4 + bodyLength;
    return data.size() >= total ? total : 0;
}

} // namespace

RequestFaultRelay::RequestFaultRelay(quint16 target, QObject* parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_target(target) {
    connect(m_listener, &QTcpServer::newConnection, this, &RequestFaultRelay::accept);
    m_listener->listen(QHostAddress::LocalHost, 0);
}

RequestFaultRelay::~RequestFaultRelay() {
    while (!m_pairs.empty())
        drop(m_pairs.back().get());
}

QString RequestFaultRelay::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_listener->serverPort());
}

void RequestFaultRelay::setFaults(std::function<bool(const QByteArray&)> matches,
                                  QList<Fault> cycle) {
    // The new cycle starts at its first fault, while m_counts keeps adding up across calls.
    m_matches = std::move(matches);
    m_cycle = std::move(cycle);
    m_matched = 0;
}

RequestFaultRelay::Fault RequestFaultRelay::nextFault(const QByteArray& head) {
    if (!m_matches || m_cycle.isEmpty() || !m_matches(head))
        return Fault::None;
    // With a cycle of {AfterStored, None} the first and third matching requests take AfterStored
    // and the second passes; that None is counted too.
    const Fault fault = m_cycle.at(m_matched++ % m_cycle.size());
    ++m_counts[fault];
    return fault;
}

void RequestFaultRelay::accept() {
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        auto owned = std::make_unique<Pair>();
        Pair* pair = owned.get();
        m_pairs.push_back(std::move(owned));
        pair->client = client;
        pair->server = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { readClient(pair); });
        connect(pair->server, &QTcpSocket::connected, this, [this, pair] { flush(pair); });
        connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { readServer(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] {
            // A request still on its way to the server goes on without the program.
            if (pair->server && pair->server->state() == QAbstractSocket::ConnectedState &&
                (pair->deaf || pair->cutOnAnswer))
                return;
            drop(pair);
        });
        connect(pair->server, &QTcpSocket::disconnected, this, [this, pair] { drop(pair); });
        pair->server->connectToHost(QHostAddress::LocalHost, m_target);
        // Picks up bytes that arrived before readyRead was connected. It stays last because a
        // BeforeSending fault in it destroys the pair.
        readClient(pair);
    }
}

void RequestFaultRelay::readClient(Pair* pair) {
    if (!pair->client || pair->deaf)
        return;
    pair->fromClient += pair->client->readAll();
    if (pair->raw) {
        pair->toServer += pair->fromClient;
        pair->fromClient.clear();
        flush(pair);
        return;
    }
    while (const qsizetype length = wholeRequestLength(pair->fromClient)) {
        const QByteArray request = pair->fromClient.left(length);
        pair->fromClient.remove(0, length);
        const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
        // An upgrade takes no turn in the fault cycle. Bytes already read behind it go along in
        // order, since from here on they are no longer HTTP requests.
        if (head.toLower().contains("upgrade: websocket")) {
            pair->raw = true;
            pair->toServer += request + pair->fromClient;
            pair->fromClient.clear();
            flush(pair);
            return;
        }
        switch (nextFault(head)) {
        case Fault::None:
            break;
        case Fault::BeforeSending:
            drop(pair);
            return;
        case Fault::AfterReceived:
            pair->cutOnceSent = true;
            break;
        case Fault::AfterStored:
            pair->cutOnAnswer = true;
            break;
        }
        pair->toServer += request;
        flush(pair);
        if (pair->deaf || pair->cutOnAnswer)
            return; // the program's connection is over or about to be
    }
}

void RequestFaultRelay::flush(Pair* pair) {
    if (!pair->server || pair->server->state() != QAbstractSocket::ConnectedState)
        return;
    if (!pair->toServer.isEmpty()) {
        pair->server->write(pair->toServer);
        pair->toServer.clear();
    }
    // Reached only after the write, so the request is already in the server socket's buffer. While
    // that socket is still connecting the flag waits for the flush that its connected signal
    // triggers.
    if (pair->cutOnceSent) {
        pair->cutOnceSent = false;
        cutClient(pair);
    }
}

void RequestFaultRelay::readServer(Pair* pair) {
    if (!pair->server)
        return;
    const QByteArray data = pair->server->readAll();
    if (pair->cutOnAnswer || pair->deaf) {
        // The server has done its work; the program never hears of it.
        cutClient(pair);
        drop(pair);
        return;
    }
    if (pair->client)
        pair->client->write(data);
}

void RequestFaultRelay::cutClient(Pair* pair) {
    // Set before abort, which emits disconnected at once: the handler in accept must find the pair
    // deaf to keep the server side alive.
    pair->deaf = true;
    if (pair->client)
        pair->client->abort();
}

// Looks the pair up by address alone, so a call for one that is already gone does nothing.
void RequestFaultRelay::drop(Pair* pair) {
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        if (it->get() != pair)
            continue;
        std::unique_ptr<Pair> owned = std::move(*it);
        m_pairs.erase(it);
        for (QTcpSocket* socket : {owned->client.data(), owned->server.data()}) {
            if (!socket)
                continue;
            // Without this, the disconnected signal from abort would call drop again. Deletion is
            // deferred because drop may be running inside a signal of this very socket.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
}

} // namespace yvn::test
