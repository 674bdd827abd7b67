#include "fault_proxy.h"

#include <utility>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace yvn::test {

namespace {

// Total bytes of a request whose headers are complete in `bytes`, or -1.
qsizetype requestLength(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    qsizetype body = 0;
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            body = trimmed.mid(15).trimmed().toLongLong();
    }
    return end + 4 + body;
}

} // namespace

FaultProxy::FaultProxy(quint16 target, QByteArray requestLine, QObject* parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_target(target),
      m_requestLine(std::move(requestLine)) {
    m_listener->listen(QHostAddress::LocalHost, 0);
    connect(m_listener, &QTcpServer::newConnection, this, &FaultProxy::accept);
}

quint16 FaultProxy::port() const {
    return m_listener->serverPort();
}

void FaultProxy::accept() {
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        m_pairs.push_back(std::make_unique<Pair>());
        Pair* pair = m_pairs.back().get();
        pair->client = client;
        pair->server = new QTcpSocket(this);
        pair->server->connectToHost(QHostAddress::LocalHost, m_target);
        // Forwarded pieces go out at once rather than waiting on delayed acknowledgements.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pair->server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(pair); });
        connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { fromServer(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(pair->server, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
    }
}

void FaultProxy::fromClient(Pair* pair) {
    if (!pair->client || !pair->server)
        return;
    const QByteArray bytes = pair->client->readAll();
    if (!pair->matched && m_fault != Fault::None && bytes.startsWith(m_requestLine)) {
        pair->matched = true;
        ++m_applied;
        if (m_fault == Fault::BeforeSend) {
            close(pair);
            return;
        }
    }
    if (!pair->matched) {
        pair->server->write(bytes);
        return;
    }
    pair->pending += bytes;
    pair->server->write(bytes);
    if (m_fault == Fault::AfterSend) {
        const qsizetype length = requestLength(pair->pending);
        if (length >= 0 && pair->pending.size() >= length) {
            // Whole request handed over: let it reach the server, then cut the client off.
            pair->server->flush();
            if (pair->client)
                pair->client->abort();
        }
    }
}

void FaultProxy::fromServer(Pair* pair) {
    if (!pair->server)
        return;
    const QByteArray bytes = pair->server->readAll();
    if (pair->matched) {
        // The answer was produced; the client never sees it.
        close(pair);
        return;
    }
    if (pair->client)
        pair->client->write(bytes);
}

void FaultProxy::close(Pair* pair) {
    // The sockets are taken out of the pair first: disconnecting emits `disconnected` at
    // once, which comes back here. The server side is left to finish what it received.
    QTcpSocket* client = std::exchange(pair->client, nullptr);
    QTcpSocket* server = std::exchange(pair->server, nullptr);
    if (client) {
        client->abort();
        client->deleteLater();
    }
    if (server) {
        if (!pair->matched)
            server->disconnectFromHost();
        server->deleteLater();
    }
}

} // namespace yvn::test
