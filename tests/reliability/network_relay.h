#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <memory>
#include <vector>

class QTcpServer;

namespace yvn::test {

// A loopback TCP relay in front of a server, whose port the program is pointed at. It can be
// taken down (nothing listens: connections are refused) and brought up again on the same
// port, or turned into a black hole: it still listens but takes no connection, so a connect
// attempt waits for ever.
class NetworkRelay : public QObject {
    Q_OBJECT
public:
    explicit NetworkRelay(quint16 target, QObject* parent = nullptr);
    ~NetworkRelay() override;

    // Listens on the port given (a fresh one for 0); false if it cannot.
    bool up(quint16 port = 0);
    // Stops listening and cuts every relayed connection.
    void down();
    // Keeps listening but accepts nothing more; true once a connect attempt really hangs.
    bool blackHole();

    quint16 port() const { return m_port; }
    QString baseUrl() const;

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };
    void accept();
    void cut(Pair* pair);

    QTcpServer* m_listener;
    quint16 m_target;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    // Connections that fill the listener's queue while it is a black hole.
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

} // namespace yvn::test
