/*
 * Acts as a small HTTP forward proxy for tests and logs what it was asked to reach. accept() gives
 * each client a ProxyConnection, which either turns a CONNECT into a tunnel or rewrites
 * absolute-form requests and passes them on; replies travel back unchanged. Client bytes wait in
 * m_received until a request is complete, and in m_unsent until the upstream has connected. The
 * request log, host map and count of open connections belong to TestHttpProxy and are reached by
 * pointer. Refusals, errors and disconnects all end in close().
 */
#include "test_http_proxy.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <utility>

namespace yvn::test {

namespace {

// One client connection and the upstream connection it asked for. Deleted later once
// closed, so that a handler running when it closes can still read its flags.
class ProxyConnection : public QObject {
public:
    ProxyConnection(QTcpSocket* client, QList<ProxiedRequest>* log,
                    const QHash<QString, QString>* hosts, int* open, QObject* parent)
        : QObject(parent), m_client(client), m_log(log), m_hosts(hosts), m_open(open) {
        ++*m_open;
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, &ProxyConnection::fromClient);
        connect(client, &QTcpSocket::disconnected, this, &ProxyConnection::close);
    }

private:
    void fromClient() {
        if (m_closed)
            return;
        m_received += m_client->readAll();
        // Several requests may arrive in one read, so the loop goes on until the bytes left form
        // no complete request, the connection closes or it becomes a tunnel.
        while (!m_closed && !m_tunnel) {
            const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = m_received.left(headEnd);
            const QList<QByteArray> start = head.split('\n').value(0).trimmed().split(' ');
            if (start.size() != 3) {
                refuse("400 Bad Request");
                return;
            }
            if (start[0] == "CONNECT") {
                m_log->append({start[0], start[1]});
                m_tunnel = true;
                // Whatever came after the request belongs to the tunnel.
                m_unsent = m_received.mid(headEnd + 4);
                m_received.clear();
                openUpstream(start[1]);
                return;
            }
            // Body length is taken from content-length alone, so the end of a chunked body could
            // not be found.
            if (!header(head, "transfer-encoding").isEmpty()) {
                refuse("501 Not Implemented");
                return;
            }
            // A missing header counts as 0. With the head ending at 100 and a length of 5, the
            // request is complete at 109 bytes.
            const qsizetype length = header(head, "content-length").toLongLong();
            if (m_received.size() < headEnd + 4 + length)
                return;
            const QByteArray body = m_received.mid(headEnd + 4, length);
            m_received.remove(0, headEnd + 4 + length);
            passOn(start, head, body);
        }
        if (m_tunnel && !m_closed)
            toUpstream(std::exchange(m_received, {}));
    }

    // `name` must be given in lower case; the first matching line wins.
    static QByteArray header(const QByteArray& head, const QByteArray& name) {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    // Passes a request that came in absolute form on to its host in origin form, without the
    // headers meant for the proxy.
    void passOn(const QList<QByteArray>& start, const QByteArray& head, const QByteArray& body) {
        // A plain http request for "/items?x=1" on api.example.cn gives the authority
        // "api.example.cn:80" and keeps "/items?x=1" as its target.
        const QUrl url = QUrl::fromEncoded(start[1], QUrl::StrictMode);
        if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
            refuse("400 Bad Request");
            return;
        }
        // host() returns an IPv6 address without brackets; they are put back so that the last
        // colon of "[::1]:80" is the one before the port.
        const QString host = url.host().contains(QLatin1Char(':'))
                                 ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                                 : url.host();
        const QByteArray authority =
            (host + QLatin1Char(':') + QString::number(url.port(80))).toLatin1();
        // One upstream per client connection, as clients keep one per host.
        if (m_upstream && authority != m_authority) {
            refuse("502 Bad Gateway");
            return;
        }
        // Logged once the request has passed the checks, before it is known whether the upstream
        // can be reached.
        m_log->append({start[0], start[1]});
        QByteArray target =
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray out = start[0] + ' ' + target + ' ' + start[2] + "\r\n";
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            if (name != "proxy-connection" && name != "proxy-authorization")
                out += line + "\r\n";
        }
        out += "\r\n" + body;
        if (!m_upstream)
            openUpstream(authority);
        // If openUpstream() refused, m_closed is set and this returns before touching the null
        // socket.
        toUpstream(out);
    }

    void openUpstream(const QByteArray& authority) {
        m_authority = authority;
        // "[::1]:443" splits into host "::1" and port 443. No colon, an empty host or a port above
        // 65535 is refused below.
        const qsizetype colon = authority.lastIndexOf(':');
        bool validPort = false;
        const quint16 port = authority.mid(colon + 1).toUShort(&validPort);
        QString host = QString::fromLatin1(authority.left(colon));
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        if (colon <= 0 || !validPort) {
            refuse("400 Bad Request");
            return;
        }
        m_upstream = new QTcpSocket(this);
        // The proxy's own connections go direct, whatever the process's proxy settings say.
        m_upstream->setProxy(QNetworkProxy::NoProxy);
        connect(m_upstream, &QTcpSocket::connected, this, [this] {
            if (m_closed)
                return;
            if (m_tunnel) {
                m_answered = true;
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            }
            m_upstream->write(std::exchange(m_unsent, {}));
        });
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] {
            if (m_closed)
                return;
            m_answered = true;
            m_client->write(m_upstream->readAll());
        });
        connect(m_upstream, &QTcpSocket::disconnected, this, &ProxyConnection::close);
        // Once something has gone to the client, a 502 would land in the middle of its data, so
        // the connection is just closed.
        connect(m_upstream, &QTcpSocket::errorOccurred, this, [this] {
            if (!m_answered)
                refuse("502 Bad Gateway");
            else
                close();
        });
        // The map can redirect a host name to another address, while the log and m_authority keep
        // the name the client used. Connecting comes last, when the handlers are in place.
        m_upstream->connectToHost(m_hosts->value(host, host), port);
    }

    // Until the upstream has connected, bytes queue in order and the connected handler writes them
    // out.
    void toUpstream(const QByteArray& bytes) {
        if (m_closed || bytes.isEmpty())
            return;
        if (m_upstream->state() == QAbstractSocket::ConnectedState)
            m_upstream->write(bytes);
        else
            m_unsent += bytes;
    }

    void refuse(const QByteArray& status) {
        if (m_closed)
            return;
        m_client->write("HTTP/1.1 " + status +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close();
    }

    // Closes both sides once what is on its way has been written.
    void close() {
        if (m_closed)
            return;
        // Set before the sockets are touched, so that signals raised while closing cannot run this
        // twice or lower the count twice.
        m_closed = true;
        --*m_open;
        // The end of a reply can arrive together with the upstream's disconnect.
        if (m_upstream && m_upstream->bytesAvailable())
            m_client->write(m_upstream->readAll());
        for (QTcpSocket* socket : {m_client, m_upstream}) {
            if (!socket)
                continue;
            // Taken out first: disconnecting may emit `disconnected` at once.
            socket->disconnect(this);
            // This object is deleted soon and would take its child sockets along, perhaps before
            // their last bytes are written, so the proxy becomes their parent.
            socket->setParent(parent());
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            // A socket that is already unconnected may emit no further `disconnected`, so it is
            // deleted directly.
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->deleteLater();
        }
        deleteLater();
    }

    QTcpSocket* m_client;
    QTcpSocket* m_upstream = nullptr;
    QList<ProxiedRequest>* m_log;
    const QHash<QString, QString>* m_hosts;
    int* m_open;
    QByteArray m_received;  // client bytes not handled yet
    QByteArray m_unsent;    // bytes for the upstream before it has connected
    QByteArray m_authority; // "host:port" of the upstream
    bool m_tunnel = false;  // after CONNECT: bytes pass unchanged both ways
    bool m_answered = false;
    bool m_closed = false;
};

} // namespace

TestHttpProxy::TestHttpProxy(QObject* parent) : QObject(parent), m_listener(new QTcpServer(this)) {
    connect(m_listener, &QTcpServer::newConnection, this, &TestHttpProxy::accept);
}

bool TestHttpProxy::start() {
    return m_listener->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpProxy::port() const {
    return m_listener->serverPort();
}

QString TestHttpProxy::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void TestHttpProxy::accept() {
    // No pointer is kept: the connection deletes itself after close(), or goes with this parent.
    while (QTcpSocket* client = m_listener->nextPendingConnection())
        new ProxyConnection(client, &m_requests, &m_hosts, &m_open, this);
}

} // namespace yvn::test
