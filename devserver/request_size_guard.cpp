#include "request_size_guard.h"

#include "json_answers.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcGuard, "yvn.devserver.http")

namespace yvn::dev {

namespace {
constexpr qint64 kMaxHeaderBytes = 32 * 1024;
// Bodies up to this size are read and dropped after a refusal, so that the client gets to
// read the 413 instead of a reset connection; larger ones are cut off at once.
constexpr qint64 kMaxDrainBytes = 64 * 1024 * 1024;
constexpr int kDrainTimeoutMs = 15 * 1000;
} // namespace

RequestSizeGuard::RequestSizeGuard(QTcpSocket* socket, qint64 maxBodyBytes)
    : QObject(socket), m_socket(socket), m_maxBodyBytes(maxBodyBytes) {
    connect(socket, &QTcpSocket::readyRead, this, &RequestSizeGuard::onReadyRead);
}

void RequestSizeGuard::onReadyRead() {
    if (m_state == State::Passive)
        return;
    if (m_state == State::Draining) {
        // QHttpServer may hold a read transaction open; committing lets the dropped bytes go.
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_remaining -= m_socket->readAll().size();
        if (m_remaining <= 0)
            m_socket->disconnectFromHost();
        return;
    }
    // QHttpServer reads everything on each readyRead, so what is unread now is new.
    consume(m_socket->peek(m_socket->bytesAvailable()));
}

void RequestSizeGuard::consume(QByteArray fresh) {
    while (!fresh.isEmpty() && (m_state == State::Headers || m_state == State::Body)) {
        if (m_state == State::Body) {
            const qint64 taken = qMin<qint64>(m_remaining, fresh.size());
            m_remaining -= taken;
            fresh.remove(0, taken);
            if (m_remaining == 0)
                m_state = State::Headers;
            continue;
        }
        m_headerBuffer.append(fresh);
        fresh.clear();
        const int end = m_headerBuffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_headerBuffer.size() > kMaxHeaderBytes)
                refuse(431, "Request Header Fields Too Large", QStringLiteral("请求头过大。"), 0);
            return;
        }
        const QByteArray head = m_headerBuffer.left(end);
        fresh = m_headerBuffer.mid(end + 4);
        m_headerBuffer.clear();

        qint64 contentLength = 0;
        bool chunked = false;
        bool upgrade = false;
        const QList<QByteArray> lines = head.split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                contentLength = value.toLongLong(&ok);
                if (!ok || contentLength < 0) {
                    refuse(400, "Bad Request", QStringLiteral("请求格式不正确。"), 0);
                    return;
                }
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                chunked = true;
            } else if (name == "upgrade" && value.toLower() == "websocket") {
                upgrade = true;
            }
        }
        // The size checks come first, also for upgrade requests: QHttpServer reads the
        // whole body of any request that names an upgrade before it looks at the path.
        if (chunked) {
            refuse(411, "Length Required", QStringLiteral("请求须注明内容长度。"), 0);
            return;
        }
        if (contentLength > m_maxBodyBytes) {
            refuse(413, "Payload Too Large", QStringLiteral("请求内容过大。"),
                   contentLength - fresh.size());
            return;
        }
        if (upgrade) {
            // The WebSocket server owns the connection from here and limits frames itself.
            m_state = State::Passive;
            return;
        }
        m_remaining = contentLength;
        m_state = State::Body;
    }
}

void RequestSizeGuard::refuse(int status, const QByteArray& reason, const QString& message,
                              qint64 drainBytes) {
    qCWarning(lcGuard) << "refused a request from" << m_socket->peerAddress().toString() << "with"
                       << status;
    const QByteArray body = errorBody(message);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: application/json; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    m_socket->write(response);
    // Take the refused bytes away before QHttpServer's own slot looks at them.
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->readAll();
    if (drainBytes > 0 && drainBytes <= kMaxDrainBytes) {
        m_state = State::Draining;
        m_remaining = drainBytes;
        QTimer::singleShot(kDrainTimeoutMs, m_socket,
                           [socket = m_socket] { socket->disconnectFromHost(); });
    } else {
        m_state = State::Passive;
        m_socket->disconnectFromHost();
    }
}

GuardedTcpServer::GuardedTcpServer(qint64 maxBodyBytes, QObject* parent)
    : QTcpServer(parent), m_maxBodyBytes(maxBodyBytes) {}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    new RequestSizeGuard(socket, m_maxBodyBytes);
    addPendingConnection(socket);
}

} // namespace yvn::dev
