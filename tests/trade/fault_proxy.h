#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace yvn::test {

// A loopback TCP proxy in front of a real server that breaks the connections carrying one
// kind of request at a chosen point, and passes everything else through.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        BeforeSend,  // the request never reaches the server
        AfterSend,   // the server gets the whole request; the client's connection then drops
        BeforeAnswer // the server answers; the answer is thrown away and the connection drops
    };

    FaultProxy(quint16 target, QByteArray requestLine, QObject* parent = nullptr);
    quint16 port() const;
    void setFault(Fault fault) { m_fault = fault; }
    int faultsApplied() const { return m_applied; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray pending; // client bytes of a matched request not yet complete
        bool matched = false;
        qsizetype requestBytes = -1;
    };
    void accept();
    void fromClient(Pair* pair);
    void fromServer(Pair* pair);
    void close(Pair* pair);

    std::vector<std::unique_ptr<Pair>> m_pairs;
    QTcpServer* m_listener;
    quint16 m_target;
    QByteArray m_requestLine;
    Fault m_fault = Fault::None;
    int m_applied = 0;
};

} // namespace yvn::test
