#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace yvn::dev {

// Follows the requests of one connection through their heads and declared bodies, and tells
// the first that breaks a limit: a declared body over `maxBodyBytes`, a chunked upload (no
// length to check) or a head (request line and headers) longer than `maxHeaderBytes`. The
// verdict depends only on the bytes, never on how the network cut them into pieces.
class RequestSizeScanner {
public:
    static constexpr qint64 kDefaultMaxHeaderBytes = 32 * 1024;

    struct Refusal {
        int status = 0;
        QByteArray reason;
        QString message;
        // Bytes of the refused request's body still to come after those read so far.
        qint64 bodyBytesLeft = 0;
    };

    explicit RequestSizeScanner(qint64 maxBodyBytes,
                                qint64 maxHeaderBytes = kDefaultMaxHeaderBytes);

    // Reads the next bytes of the connection. After a refusal, or once a request has asked
    // for a WebSocket upgrade, the connection is no longer HTTP requests and nothing more is
    // read (finished()).
    std::optional<Refusal> feed(QByteArray fresh);
    bool finished() const { return m_state == State::Finished; }

private:
    enum class State { Headers, Body, Finished };

    qint64 m_maxBodyBytes;
    qint64 m_maxHeaderBytes;
    State m_state = State::Headers;
    QByteArray m_headerBuffer;
    qint64 m_remaining = 0;
};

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
    void refuse(const RequestSizeScanner::Refusal& refusal);

    enum class State { Watching, Draining, Passive };

    QTcpSocket* m_socket;
    RequestSizeScanner m_scanner;
    State m_state = State::Watching;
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
