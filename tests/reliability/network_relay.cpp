#include "network_relay.h"

#include <QHostAddress>
#include <QTcpServer>

namespace yvn::test {

NetworkRelay::NetworkRelay(quint16 target, QObject* parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_target(target) {
    // A short queue, quickly filled when the relay turns into a black hole, yet long enough
    // for the program's bursts of parallel connections.
    m_listener->setListenBacklogSize(16);
    connect(m_listener, &QTcpServer::newConnection, this, &NetworkRelay::accept);
}

NetworkRelay::~NetworkRelay() {
    down();
}

bool NetworkRelay::up(quint16 port) {
    m_fillers.clear();
    if (m_listener->isListening())
        m_listener->close();
    if (!m_listener->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_listener->serverPort();
    return true;
}

void NetworkRelay::down() {
    m_listener->close();
    m_fillers.clear();
    for (auto& pair : m_pairs)
        cut(pair.get());
    m_pairs.clear();
}

bool NetworkRelay::blackHole() {
    m_listener->pauseAccepting();
    // The system completes connections for a listener on its own until its queue is full;
    // after that it ignores them and the other side waits. Fill it, then make sure.
    for (int i = 0; i < 64; ++i) {
        auto probe = std::make_unique<QTcpSocket>();
        probe->connectToHost(QHostAddress::LocalHost, m_port);
        const bool connected = probe->waitForConnected(300);
        m_fillers.push_back(std::move(probe));
        if (!connected)
            return true;
    }
    return false;
}

QString NetworkRelay::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void NetworkRelay::accept() {
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        m_pairs.push_back(std::make_unique<Pair>());
        Pair* pair = m_pairs.back().get();
        pair->client = client;
        pair->server = new QTcpSocket(this);
        pair->server->connectToHost(QHostAddress::LocalHost, m_target);
        connect(client, &QTcpSocket::readyRead, this, [pair] {
            if (pair->client && pair->server)
                pair->server->write(pair->client->readAll());
        });
        connect(pair->server, &QTcpSocket::readyRead, this, [pair] {
            if (pair->client && pair->server)
                pair->client->write(pair->server->readAll());
        });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { cut(pair); });
        connect(pair->server, &QTcpSocket::disconnected, this, [this, pair] { cut(pair); });
    }
}

void NetworkRelay::cut(Pair* pair) {
    // Whatever one side still sent goes through before the other side is closed.
    for (QTcpSocket* from : {pair->client.data(), pair->server.data()}) {
        QTcpSocket* to = from == pair->client ? pair->server.data() : pair->client.data();
        if (from && to && from->bytesAvailable())
            to->write(from->readAll());
    }
    for (QPointer<QTcpSocket>* side : {&pair->client, &pair->server}) {
        if (QTcpSocket* socket = side->data()) {
            *side = nullptr;
            socket->disconnect(this);
            socket->disconnectFromHost();
            socket->deleteLater();
        }
    }
}

} // namespace yvn::test
