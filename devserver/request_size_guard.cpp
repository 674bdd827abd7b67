#include "request_size_guard.h"

#include "json_answers.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcGuard, "yvn.devserver.http")

namespace yvn::dev {

namespace {
// Bodies up to this size are read and dropped after a refusal, so that the client gets to
// read the 413 instead of a reset connection; larger ones are cut off at once.
constexpr qint64 kMaxDrainBytes = 64 * 1024 * 1024;
constexpr int kDrainTimeoutMs = 15 * 1000;
} // namespace

RequestSizeScanner::RequestSizeScanner(qint64 maxBodyBytes, qint64 maxHeaderBytes)
    : m_maxBodyBytes(maxBodyBytes), m_maxHeaderBytes(maxHeaderBytes) {}

std::optional<RequestSizeScanner::Refusal> RequestSizeScanner::feed(QByteArray fresh) {
    const auto refuse = [this](int status, const char* reason, const QString& message,
                               qint64 bodyBytesLeft) {
        m_state = State::Finished;
        m_headerBuffer.clear();
        return Refusal{status, reason, message, bodyBytesLeft};
    };
    while (!fresh.isEmpty() && m_state != State::Finished) {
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
        const qsizetype end = m_headerBuffer.indexOf("\r\n\r\n");
        // A head is too long once that is certain: when it ends past the limit, or when more
        // than the limit has come without an end (the blank line could still begin up to
        // three bytes before the end of the buffer). Looking only at an unfinished head let
        // the same request pass when it came in one piece and be refused when it was cut.
        const qint64 headBytes = end >= 0 ? end : m_headerBuffer.size() - 3;
        if (headBytes > m_maxHeaderBytes)
            return refuse(431, "Request Header Fields Too Large", QStringLiteral("请求头过大。"),
                          0);
        if (end < 0)
            return std::nullopt;
        const QByteArray head = m_headerBuffer.left(end);
        fresh = m_headerBuffer.mid(end + 4);
        m_headerBuffer.clear();

        qint64 contentLength = 0;
        bool chunked = false;
        bool upgrade = false;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                contentLength = value.toLongLong(&ok);
                if (!ok || contentLength < 0)
                    return refuse(400, "Bad Request", QStringLiteral("请求格式不正确。"), 0);
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                chunked = true;
            } else if (name == "upgrade" && value.toLower() == "websocket") {
                upgrade = true;
            }
        }
        // The size checks come first, also for upgrade requests: QHttpServer reads the
        // whole body of any request that names an upgrade before it looks at the path.
        if (chunked)
            return refuse(411, "Length Required", QStringLiteral("请求须注明内容长度。"), 0);
        if (contentLength > m_maxBodyBytes)
            return refuse(413, "Payload Too Large", QStringLiteral("请求内容过大。"),
                          contentLength - qMin<qint64>(contentLength, fresh.size()));
        if (upgrade) {
            // The WebSocket server owns the connection from here and limits frames itself.
            m_state = State::Finished;
            return std::nullopt;
        }
        m_remaining = contentLength;
        m_state = m_remaining > 0 ? State::Body : State::Headers;
    }
    return std::nullopt;
}

RequestSizeGuard::RequestSizeGuard(QTcpSocket* socket, qint64 maxBodyBytes)
    : QObject(socket), m_socket(socket), m_scanner(maxBodyBytes) {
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
    const std::optional<RequestSizeScanner::Refusal> refusal =
        m_scanner.feed(m_socket->peek(m_socket->bytesAvailable()));
    if (refusal)
        refuse(*refusal);
    else if (m_scanner.finished())
        m_state = State::Passive;
}

void RequestSizeGuard::refuse(const RequestSizeScanner::Refusal& refusal) {
    qCWarning(lcGuard) << "refused a request from" << m_socket->peerAddress().toString() << "with"
                       << refusal.status;
    const QByteArray body = errorBody(refusal.message);
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(refusal.status) + ' ' + refusal.reason + "\r\n";
    response += "Content-Type: application/json; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    m_socket->write(response);
    // Take the refused bytes away before QHttpServer's own slot looks at them.
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->readAll();
    if (refusal.bodyBytesLeft > 0 && refusal.bodyBytesLeft <= kMaxDrainBytes) {
        m_state = State::Draining;
        m_remaining = refusal.bodyBytesLeft;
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
