// An 8 MiB upload through _uploadFile to a loopback server: the longest the event loop went
// without turning meanwhile (the largest gap between the ticks of a 1 ms timer) against the
// same timer on an idle loop, and the peak resident memory the upload added, against the
// file's own size. Prints rows of the bench table: the stalls are medians of 5 uploads, the
// memory is the first upload's.
#include "bench_table.h"
#include "shell/home_page_state.h"
#include "test_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

constexpr qint64 kFileBytes = 8 * 1024 * 1024;
constexpr int kRounds = 5;

// Answers the health check and any other request with a small JSON object, reading request
// bodies without keeping them: the server shares this process, and the memory measured must
// be the client's alone.
class DiscardingServer : public QTcpServer {
public:
    DiscardingServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { serve(socket); });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    static void serve(QTcpSocket* socket) {
        if (socket->property("inBody").toBool()) {
            const qint64 left = socket->property("left").toLongLong() - socket->readAll().size();
            socket->setProperty("left", left);
            if (left <= 0)
                answer(socket);
            return;
        }
        const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("head", head);
            return;
        }
        const QByteArray request = head.left(end).toLower();
        const qsizetype at = request.indexOf("content-length:");
        const qint64 length =
            at < 0 ? 0 : request.mid(at + 15).split('\r').value(0).trimmed().toLongLong();
        const qint64 left = length - (head.size() - end - 4);
        socket->setProperty("health", request.startsWith("get /api/health"));
        socket->setProperty("inBody", true);
        socket->setProperty("left", left);
        if (left <= 0)
            answer(socket);
    }

    static void answer(QTcpSocket* socket) {
        const QByteArray body = socket->property("health").toBool()
                                    ? R"({"ok":true,"schema_version":16})"
                                    : R"({"id":1})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
};

// The largest gap between two turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident size afresh from the current size (Linux 4.0 and later).
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    DiscardingServer server;
    LaunchAddress launch(server.baseUrl());
    HomePageState state;
    state._token = QStringLiteral("bench-token");
    while (state._booting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    QByteArray chunk(1024 * 1024, '\0');
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 7919) % 251);
    for (int i = 0; i < kFileBytes / chunk.size(); ++i)
        file.write(chunk);
    file.close();

    const QString target = QStringLiteral("/conversations/1/attachments");
    const QString kind = QStringLiteral("file");
    std::vector<double> stalls, idleStalls;
    double added = 0;
    for (int r = 0; r < kRounds; ++r) {
        resetPeak();
        const double before = statusMiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        {
            StallMeter meter;
            QCoro::waitFor(state._uploadFile(target, path, kind));
            stalls.push_back(meter.longestMs());
        }
        // Memory freed by one upload stays with the process for the next: only the first
        // upload shows what an upload adds.
        if (r == 0)
            added = statusMiB("VmHWM:") - before;
        // The same stretch of time on an idle loop.
        StallMeter idle;
        QTimer::singleShot(int(clock.elapsed()), &app, &QCoreApplication::quit);
        QApplication::exec();
        idleStalls.push_back(idle.longestMs());
    }
    const double stall = median(stalls);
    const double idleStall = median(idleStalls);
    infoRow(QStringLiteral("8 MiB upload: longest event-loop stall (vs an idle loop)"), ms(stall),
            ms(idleStall), stall / idleStall);
    infoRow(QStringLiteral("8 MiB upload: added peak resident memory (vs the file's size)"),
            mib(added), mib(kFileBytes / 1048576.0), added / (kFileBytes / 1048576.0));
    return 0;
}
