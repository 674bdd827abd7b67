/*
 * Runs a scripted HTTP and WebSocket server on a single port for tests. accept() takes connections
 * from the listening server, and readFrom() looks at the request head without consuming it: a
 * WebSocket handshake goes through upgrade() to m_wsServer, which never listens itself, while any
 * other request is buffered until complete, recorded and answered from the route table. Everything
 * runs on signals, so nothing is received or answered unless the event loop turns. start() has to
 * succeed before port() and baseUrl() give a usable address; useTls() may come before or after it.
 */
#include "test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace yvn::test {

QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

Reply Reply::json(const QJsonValue& value, int status) {
    Reply reply;
    reply.status = status;
    if (value.isObject())
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // Scalars: serialise through a one-element array and strip the brackets.
        QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For the number 16 the wrapped text is "[16]", four bytes long, so two bytes from offset
        // 1 leave "16".
        reply.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return reply;
}

Reply Reply::raw(QByteArray bytes, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(bytes);
    return reply;
}

Reply Reply::empty(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

Reply Reply::error(int status, const QString& message) {
    return json(QJsonObject{{"error", message}}, status);
}

Reply Reply::dropped() {
    Reply reply;
    reply.drop = true;
    return reply;
}

Reply Reply::after(int milliseconds) const {
    Reply copy = *this;
    copy.delayMs = milliseconds;
    return copy;
}

// m_wsServer is in non-secure mode even when TLS is on, because the sockets handed to it by
// openWebSocket() do their own decryption.
TestBackend::TestBackend(QObject* parent)
    : QObject(parent), m_wsServer(new QWebSocketServer(QStringLiteral("test"),
                                                       QWebSocketServer::NonSecureMode, this)) {
    listenOn(new QTcpServer(this));
    connect(m_wsServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_wsServer->nextPendingConnection()) {
            socket->setParent(this);
            m_sockets << socket;
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                m_frames << frame;
                emit frameReceived(frame);
            });
            // The entry in m_sockets is a QPointer that turns null once the socket is deleted,
            // which is why the loops over that list test each one.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            emit webSocketConnected();
        }
    });
}

TestBackend::~TestBackend() {
    closeWebSockets();
}

// Replaces the listening server; the new one does not listen yet. Deleting the old one frees its
// port, and connections already accepted survive because accept() made them children of this
// object.
void TestBackend::listenOn(QTcpServer* server) {
    delete m_server;
    m_server = server;
    // A TLS server hands a connection over once its handshake is done, which is later than
    // newConnection.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestBackend::accept);
}

bool TestBackend::start() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool TestBackend::useTls(const QSslConfiguration& configuration) {
    // Both values have to be read before listenOn() deletes the server they come from. If it was
    // not listening, success is reported without listening, and a later start() opens the TLS
    // server.
    const bool listening = m_server->isListening();
    const quint16 port = m_server->serverPort();
    auto* server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    connect(server, &QSslServer::startedEncryptionHandshake, this, [this] { ++m_tlsHandshakes; });
    listenOn(server);
    m_tls = true;
    return !listening || m_server->listen(QHostAddress::LocalHost, port);
}

quint16 TestBackend::port() const {
    return m_server->serverPort();
}

QString TestBackend::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

void TestBackend::on(const QByteArray& method, const QString& path, Reply reply) {
    on(method, path, [reply](const RecordedRequest&) { return reply; });
}

// The key has the form "GET /api/health". A second handler for the same method and path replaces
// the first.
void TestBackend::on(const QByteArray& method, const QString& path, Handler handler) {
    m_routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void TestBackend::remove(const QByteArray& method, const QString& path) {
    m_routes.remove(QString::fromLatin1(method) + QLatin1Char(' ') + path);
}

// A null or undefined version leaves "schema_version" out of the answer altogether, which differs
// from sending it as null.
void TestBackend::serveHealth(const QJsonValue& schemaVersion, bool ok) {
    QJsonObject health{{"ok", ok}};
    if (!schemaVersion.isUndefined() && !schemaVersion.isNull())
        health.insert("schema_version", schemaVersion);
    on("GET", QStringLiteral("/api/health"), Reply::json(health));
}

QList<RecordedRequest> TestBackend::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& request : m_requests)
        if (request.path == path)
            out << request;
    return out;
}

void TestBackend::sendFrame(const QJsonObject& frame) {
    sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void TestBackend::sendText(const QString& text) {
    for (const auto& socket : std::as_const(m_sockets))
        if (socket)
            socket->sendTextMessage(text);
}

void TestBackend::closeWebSockets() {
    for (const auto& socket : std::as_const(m_sockets))
        if (socket)
            socket->close();
    m_sockets.clear();
}

int TestBackend::openWebSockets() const {
    int open = 0;
    for (const auto& socket : m_sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void TestBackend::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(
            socket, &QTcpSocket::readyRead, this, [this] { ++m_connectionsWithData; },
            Qt::SingleShotConnection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by the socket's address, which a later socket may reuse, so
            // the entry goes before the socket does.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came with the end of a TLS handshake are already waiting.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    }
}

namespace {

// Parses the head of a request; returns false until the blank line has arrived.
bool parseHead(const QByteArray& data, RecordedRequest& request, qsizetype& headEnd) {
    // On success headEnd is the offset of the first body byte: with the separator found at 80, it
    // ends as 84. Splitting at the line feed leaves a carriage return on the lines, which
    // trimmed() removes.
    headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = QString::fromUtf8(start.value(1));
    const qsizetype q = request.target.indexOf(QLatin1Char('?'));
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QString() : request.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before the colon are skipped, and a repeated name keeps its last
        // value.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    headEnd += 4;
    return true;
}

QByteArray statusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

void TestBackend::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    if (buffer.isEmpty()) {
        // Peek until the head is complete, so that a WebSocket handshake stays unread for
        // the WebSocket server.
        RecordedRequest head;
        qsizetype headEnd = 0;
        if (!parseHead(socket->peek(socket->bytesAvailable()), head, headEnd))
            return;
        if (head.header("upgrade").toLower() == "websocket") {
            // This object's handlers come off before the hand-over, or readFrom() would take the
            // bytes meant for the WebSocket server. With the disconnected handler gone too, the
            // buffer entry is removed here, and `buffer` must not be used after that.
            disconnect(socket, nullptr, this, nullptr);
            m_buffers.remove(socket);
            upgrade(socket, head);
            return;
        }
    }
    buffer += socket->readAll();
    RecordedRequest request;
    qsizetype headEnd = 0;
    if (!parseHead(buffer, request, headEnd))
        return;
    // Without the header this is 0, so the request is complete with its head. With the head ending
    // at 84 and a length of 10, the request waits until 94 bytes are there.
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() - headEnd < length)
        return;
    request.body = buffer.mid(headEnd, length);
    buffer.remove(0, headEnd + length);
    m_requests << request;
    emit requestReceived(request.path);
    // Comes last because a dropped reply aborts the socket, which can remove the entry that
    // `buffer` refers to.
    answer(socket, request);
}

// The handler runs as soon as the request is complete; a delay holds back only the sending of the
// reply it returned.
void TestBackend::answer(QTcpSocket* socket, const RecordedRequest& request) {
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    const auto route = m_routes.constFind(key);
    const Reply reply =
        route != m_routes.cend() ? (*route)(request) : Reply::error(404, QStringLiteral("未找到"));
    // The client may disconnect during the delay, so the socket can be gone when the reply is due.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, reply] {
        if (!guard)
            return;
        if (reply.drop) {
            guard->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                         statusText(reply.status) + "\r\n";
        if (!reply.body.isEmpty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        guard->write(out);
        guard->disconnectFromHost();
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

void TestBackend::upgrade(QTcpSocket* socket, const RecordedRequest& handshake) {
    // The order matters: a slot finds the handshake in the list and may change the token or the
    // hold before either is looked at below.
    m_handshakes << handshake;
    emit webSocketHandshakeReceived();
    // An empty token admits everyone; a token "abc" needs exactly "Bearer abc" in the header.
    const bool authorised =
        m_wsToken.isEmpty() || handshake.header("authorization") == "Bearer " + m_wsToken.toUtf8();
    if (handshake.path != QLatin1String("/ws") || !authorised) {
        const QByteArray body = R"({"error":"登录已失效"})";
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        return;
    }
    if (m_wsHold) {
        // The index counts refused handshakes too: after one refusal, the first held handshake has
        // index 1.
        m_heldOpens.insert(int(m_handshakes.size()) - 1, socket);
        return;
    }
    openWebSocket(socket);
}

void TestBackend::openWebSocket(QTcpSocket* socket) {
    // The handshake is still unread in the socket's buffer; let the server read it.
    m_wsServer->handleConnection(socket);
    // The arrival of the handshake was already signalled to readFrom(), so the signal is repeated
    // for the handler that handleConnection() has connected.
    QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void TestBackend::releaseWebSocketOpen(int index) {
    // take() forgets the handshake, so a second release of the same index, or an unknown one, does
    // nothing.
    const QPointer<QTcpSocket> socket = m_heldOpens.take(index);
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        openWebSocket(socket);
}

int TestBackend::heldWebSocketOpens() const {
    int held = 0;
    for (const QPointer<QTcpSocket>& socket : m_heldOpens)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++held;
    return held;
}

} // namespace yvn::test
