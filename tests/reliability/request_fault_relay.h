#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace yvn::test {

// The network between the program and a real server on loopback, breaking chosen HTTP
// requests at a chosen point. Requests are read whole from the program's side (head and
// Content-Length body); the WebSocket channel and the answers pass untouched.
class RequestFaultRelay : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        // The connection breaks before the request reaches the server.
        BeforeSending,
        // The server gets the whole request, the program's connection breaks at once; the
        // server still works on it, and its answer is dropped.
        AfterReceived,
        // The server answers (it has stored what it was sent); the answer never reaches the
        // program, whose connection breaks.
        AfterStored,
    };

    explicit RequestFaultRelay(quint16 target, QObject* parent = nullptr);
    ~RequestFaultRelay() override;

    QString baseUrl() const; // "http://127.0.0.1:<port>"
    // The requests whose head `matches` take the faults of `cycle` in turn, round and round;
    // every other request passes.
    void setFaults(std::function<bool(const QByteArray& head)> matches, QList<Fault> cycle);
    // How many matching requests met each fault so far.
    QMap<Fault, int> counts() const { return m_counts; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray fromClient; // not yet read as a whole request
        QByteArray toServer;   // passed on once the server's side is connected
        bool raw = false;      // a WebSocket: everything passes
        bool cutOnceSent = false;
        bool cutOnAnswer = false;
        bool deaf = false; // the program's side is gone; the server's answer is dropped
    };
    void accept();
    void readClient(Pair* pair);
    void readServer(Pair* pair);
    void flush(Pair* pair);
    void cutClient(Pair* pair);
    void drop(Pair* pair);
    Fault nextFault(const QByteArray& head);

    QTcpServer* m_listener;
    quint16 m_target;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    std::function<bool(const QByteArray&)> m_matches;
    QList<Fault> m_cycle;
    int m_matched = 0;
    QMap<Fault, int> m_counts;
};

} // namespace yvn::test
