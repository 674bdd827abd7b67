#pragma once

#include "load_http.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <qcorotask.h>

#include <chrono>

namespace yvn::load {

class LoadStats;

// A monotonic clock in nanoseconds, shared by every client of the run.
qint64 nowNs();

// A logged-in session.
struct Account {
    QString username;
    QString token;
    qint64 userId = 0;
};

// Which sockets must receive each message sent during the run, and which did. A push may
// arrive before the sender has its answer, so both orders are reconciled.
class PushLedger {
public:
    explicit PushLedger(LoadStats& stats) : m_stats(stats) {}

    // The send of `messageId` was answered; `sockets` are those of its conversation's members.
    void expect(qint64 messageId, const QList<int>& sockets, qint64 sentAtNs);
    void received(int socket, qint64 messageId, qint64 atNs);

    int outstanding() const { return m_outstanding; }
    int delivered() const { return m_delivered; }
    // Every push still missing, and every push of a message no client of the run sent, is an
    // error from here on.
    void settle();

private:
    struct Entry {
        bool answered = false;
        qint64 sentAtNs = 0;
        QSet<int> waiting;
        QHash<int, qint64> arrived; // socket -> arrival
    };
    void deliver(qint64 sentAtNs, qint64 atNs);

    LoadStats& m_stats;
    QHash<qint64, Entry> m_entries;
    int m_outstanding = 0;
    int m_delivered = 0;
};

// One realtime socket of a logged-in client: checks the greeting, hands message pushes to the
// ledger and counts any close it did not ask for as an error.
class SocketClient : public QObject {
    Q_OBJECT

public:
    SocketClient(int index, Account account, PushLedger& ledger, LoadStats& stats);

    void open(const QUrl& url);
    void close();
    bool isReady() const { return m_ready; }
    const Account& account() const { return m_account; }
    int unreadFrames() const { return m_unreadFrames; }
    int pushes() const { return m_pushes; }

private:
    void handleText(const QString& text);

    int m_index;
    Account m_account;
    PushLedger& m_ledger;
    LoadStats& m_stats;
    QWebSocket m_socket;
    bool m_ready = false;
    bool m_closing = false;
    int m_unreadFrames = 0;
    int m_pushes = 0;
};

// A realtime socket that keeps closing and opening again, as a client's channel does on a
// flaky network: greeted, held a moment, closed by the client, opened again. Its pushes are
// not tracked; what it exercises is the server's side of each connection's life.
class ChurningSocket : public QObject {
    Q_OBJECT

public:
    ChurningSocket(Account account, LoadStats& stats);

    void start(const QUrl& url, std::chrono::milliseconds firstIn);
    void stop();
    int cycles() const { return m_cycles; }

private:
    void openAgain();

    Account m_account;
    LoadStats& m_stats;
    QUrl m_url;
    QWebSocket m_socket;
    QTimer m_timeout;
    bool m_running = false;
    int m_cycles = 0;
};

// A client whose realtime channel is down, polling every 5 seconds with the requests the
// desktop client's poll makes: with a conversation open, its new messages, the conversation
// list and the conversation's quotes; on the transactions page, the conversation list, the
// quotes and the first page of orders. As the client, it repeats the health check once a
// minute, and a pass still running at a tick makes that tick return at once.
class Poller : public QObject {
    Q_OBJECT

public:
    Poller(Account account, qint64 conversationId, bool conversationOpen, HttpTarget target);

    void start(std::chrono::milliseconds firstPassIn);
    void stop();
    bool busy() const { return m_busy; }
    bool conversationOpen() const { return m_conversationOpen; }
    qint64 conversationId() const { return m_conversationId; }
    int passes() const { return m_passes; }
    int skippedTicks() const { return m_skipped; }
    // One last fetch of the open conversation's new messages, after the senders stopped.
    QCoro::Task<> catchUp();
    const QSet<qint64>& messagesSeen() const { return m_seen; }

private:
    QCoro::Task<> pass();
    QCoro::Task<> fetchMessages();

    Account m_account;
    qint64 m_conversationId;
    bool m_conversationOpen;
    HttpTarget m_target;
    QTimer m_timer;
    qint64 m_lastHealthNs = 0;
    qint64 m_cursor = 0;
    QSet<qint64> m_seen;
    bool m_busy = false;
    int m_passes = 0;
    int m_skipped = 0;
};

} // namespace yvn::load
