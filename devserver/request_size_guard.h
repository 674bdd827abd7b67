#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace yvn::dev {

// QHttpServer 6.4 buffers a whole request body before any handler sees it and has no limit of
// its own. This guard watches the bytes of each connection ahead of QHttpServer (its slot is
// connected first) and refuses a request whose declared length exceeds the cap before the
// body is buffered: 413 for a large body, 411 for chunked uploads, 431 for endless headers.
class RequestSizeGuard : public QObject {
    Q_OBJECT

public:
    RequestSizeGuard(QTcpSocket* socket, qint64 maxBodyBytes);

private:
    void onReadyRead();
    void consume(QByteArray fresh);
    void refuse(int status, const QByteArray& reason, const QString& message, qint64 drainBytes);

    enum class State { Headers, Body, Draining, Passive };

    QTcpSocket* m_socket;
    qint64 m_maxBodyBytes;
    State m_state = State::Headers;
    QByteArray m_headerBuffer;
    qint64 m_remaining = 0;
};

// A QTcpServer that puts a RequestSizeGuard on every accepted socket.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT

public:
    explicit GuardedTcpServer(qint64 maxBodyBytes, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    qint64 m_maxBodyBytes;
};

} // namespace yvn::dev
