#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

namespace yvn::test {

// One request the proxy carried: a method with the absolute address it named
// ("GET", "http://127.0.0.2:5000/api/health"), or "CONNECT" with "host:port".
struct ProxiedRequest {
    QByteArray method;
    QByteArray target;
};

// A small HTTP proxy on 127.0.0.1, as enterprise networks run them: requests in absolute
// form (GET, POST, …) go on to the host they name, CONNECT opens a tunnel (WebSockets,
// HTTPS). It records every request it carried. Its own connections never use a proxy.
class TestHttpProxy : public QObject {
    Q_OBJECT
public:
    explicit TestHttpProxy(QObject* parent = nullptr);

    bool start();
    quint16 port() const;
    QString url() const; // "http://127.0.0.1:<port>"

    // Resolves `name` to `address` for the connections it opens, as a proxy resolves names
    // of its network that the client cannot.
    void addHost(const QString& name, const QString& address) { m_hosts.insert(name, address); }

    QList<ProxiedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Client connections not closed yet.
    int openConnections() const { return m_open; }

private:
    void accept();

    QTcpServer* m_listener;
    QList<ProxiedRequest> m_requests;
    QHash<QString, QString> m_hosts;
    int m_open = 0;
};

} // namespace yvn::test
