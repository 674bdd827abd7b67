// Sending an 8 MiB file against sending a 1 KiB file through _uploadFile: the longest stall of
// the UI thread (the largest gap between the ticks of a 5 ms timer during the upload) and the
// peak memory the upload adds to the process. The receiving server runs in a forked child, so
// that only the client's memory is counted. Linux only (/proc/self). Prints rows of the bench
// table.
#include "bench_table.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

// Reads one number from a line such as "VmRSS:   51200 kB" and returns 51200. The label has to
// include its colon: without it the text left over starts with ":" and converts to 0. The result
// is -1 when the status file can't be opened or holds no such line.
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak-memory mark again from the current resident size.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // If this open fails, the old mark stays, and a later VmHWM reading may still contain memory
    // used before the measured upload.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

int runServer(int portPipe) {
    int argc = 1;
    char name[] = "upload_bench_server";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TestBackend backend;
    if (!backend.start())
        return 2;
    backend.serveHealth(16);
    backend.on("POST", "/api/conversations/7/attachments",
               Reply::json(QJsonObject{{"id", 1}, {"body", "[文件]"}}, 201));
    const quint16 port = backend.port();
    // The port goes through the pipe as raw bytes. Both ends are the same program on the same
    // machine, so size and byte order agree.
    if (write(portPipe, &port, sizeof port) != sizeof port)
        return 3;
    close(portPipe);
    return app.exec();
}

struct Figures {
    qint64 stallMs = 0;
    qint64 peakAddedKiB = 0;
    qint64 totalMs = 0;
};

// waitFor runs an event loop while the upload is pending, so the ticker fires whenever the thread
// is free. Work that blocks the thread delays the next tick: ticks at 5, 10 and 48 ms give a stall
// of 38 ms.
Figures measure(HomePageState& state, const QString& file) {
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        figures.stallMs = qMax(figures.stallMs, now - lastTick);
        lastTick = now;
    });
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    ticker.start(5);
    // Starts the first gap here, so that resetting the peak and reading the status file don't
    // count as a stall.
    lastTick = clock.elapsed();
    const QJsonObject answer = QCoro::waitFor(
        state._uploadFile(QStringLiteral("/conversations/7/attachments"), file, "file"));
    ticker.stop();
    figures.totalMs = clock.elapsed();
    // A block at the very end has no tick after it, so the stretch from the last tick to the
    // finish is compared as well.
    figures.stallMs = qMax(figures.stallMs, figures.totalMs - lastTick);
    figures.peakAddedKiB = statusKiB("VmHWM:") - before;
    if (answer.value("id").toInt() != 1)
        std::fprintf(stderr, "unexpected answer\n");
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 2;
    // Forks before any Qt application object exists. The child then builds its own and inherits no
    // half-used event loop or threads.
    const pid_t server = fork();
    if (server == 0) {
        close(pipeEnds[0]);
        return runServer(pipeEnds[1]);
    }
    // With the parent's copy of the write end closed, the read below returns 0 instead of waiting
    // forever when the child exits without sending a port.
    close(pipeEnds[1]);
    quint16 port = 0;
    if (read(pipeEnds[0], &port, sizeof port) != sizeof port)
        return 2;

    QApplication app(argc, argv);
    TestPlatform platform;
    LaunchAddress launch(QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto state = std::make_unique<HomePageState>();
    QElapsedTimer boot;
    boot.start();
    // Pumps events until the state has booted, for about ten seconds at most, then goes on either
    // way.
    while (state->_booting && boot.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state->_token = QStringLiteral("bench-token");

    QTemporaryDir dir;
    const auto makeFile = [&](const QString& name, qint64 size) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    };
    const QString small = makeFile("small.bin", 1024);
    const QString large = makeFile("large.bin", 8 * 1024 * 1024);
    measure(*state, small); // warm up: connection, health check, code paths
    const Figures one = measure(*state, small);
    const Figures eight = measure(*state, large);
    printRow(QStringLiteral("8 MiB upload: longest UI stall (vs a 1 KiB upload)"),
             ms(double(eight.stallMs)), ms(double(one.stallMs)),
             times(double(eight.stallMs) / qMax<qint64>(one.stallMs, 1)), QStringLiteral("≤ 50 ms"),
             eight.stallMs <= 50);
    const double added = eight.peakAddedKiB / 1024.0;
    ratioRow(QStringLiteral("8 MiB upload: added peak resident memory (vs the file's size)"),
             mib(added), mib(8), added / 8, 3);
    // The client goes first, while the server still runs; waitpid then collects the ended child.
    state.reset();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
