// Start-up, memory and idle figures of the program against a window of the same size showing
// one line of Chinese text (bench/empty_window --text), which any program with a Chinese user
// interface has to pay for, and against the same window without text, for scale; with the
// development backend running in this process:
//  - start to the first frame painted on screen: yorvane_client ("yvn-host painted" under
//    YVN_HOST_REPORT=1) against the window ("first-paint"), wall and processor time, medians
//    of fresh starts;
//  - processor time of a start that shows the first page and closes 300 ms after showing it
//    (YVN_HOST_CLOSE_AFTER_MS, honoured by both), the whole process from start to exit;
//  - start to the end of the loading screen (bench/client_probe prints "loaded");
//  - peak resident size after start-up, and idle processor time, of the program logged out
//    and logged in (client_probe --login) against the windows, all side by side.
// Options: --rounds <n> (starts of each program, default 7), --idle-seconds <s> (default 60).
#include "bench_table.h"
#include "dev_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

using namespace yvn::bench;

namespace {

// One program started by the bench; ended (killed) with the object.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QString& apiBase,
          int closeAfterMs = 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("YVN_HOST_REPORT"), QStringLiteral("1"));
        if (closeAfterMs > 0)
            environment.insert(QStringLiteral("YVN_HOST_CLOSE_AFTER_MS"),
                               QString::number(closeAfterMs));
        environment.insert(QStringLiteral("YVN_LAUNCH_API_BASE_URL"), apiBase);
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_clock.start();
        m_process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program,
                        arguments);
    }
    ~Child() {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Milliseconds from the start until the program printed a line beginning with `marker`;
    // throws when it ended or took longer than a minute.
    double waitFor(const QByteArray& marker) {
        while (m_clock.elapsed() < 60000) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                if (line.startsWith(marker)) {
                    const double elapsed = m_clock.nsecsElapsed() / 1e6;
                    m_lastLine = line.trimmed();
                    m_cpuAtMarker = threadsCpuMs();
                    return elapsed;
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        throw std::runtime_error(m_process.program().toStdString() + " printed no \"" +
                                 marker.toStdString() + "\"");
    }
    // Waits until the program has ended by itself; throws when it takes over a minute.
    void waitForExit() {
        while (m_clock.elapsed() < 60000) {
            if (m_process.state() == QProcess::NotRunning)
                return;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        throw std::runtime_error(m_process.program().toStdString() + " did not end");
    }
    QByteArray lastLine() const { return m_lastLine; }
    // The processor time the program had used when it printed that line, in milliseconds:
    // the start-up's own work, which a busy machine does not stretch as it does wall time.
    double cpuAtMarker() const { return m_cpuAtMarker; }

    // Peak resident size so far, in MiB.
    double peakResidentMiB() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return -1;
    }

    // Processor time used so far (user + system, all threads), in seconds.
    double cpuSeconds() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold spaces, start at state (3).
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

private:
    // Processor time of the living threads, to the nanosecond (the ticks of /proc/<pid>/stat
    // are too coarse for a start-up).
    double threadsCpuMs() const {
        double total = 0;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            if (schedstat.open(QIODevice::ReadOnly))
                total += schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
        }
        return total;
    }

    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_lastLine;
    double m_cpuAtMarker = -1;
};

void serveFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Processor time of the ended child processes this process has waited for, in milliseconds.
// Around one child started and ended alone, the difference is that child's whole run.
double endedChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? -1 : samples[samples.size() / 2];
}

QString ratioText(double program, double baseline) {
    return baseline > 0 ? times(program / baseline) : QStringLiteral("—");
}

// A figure held to its goal against the window with one line of Chinese text, and shown
// against the empty window for scale.
void againstBothWindows(const QString& figure, double program, double withText, double empty,
                        double maxRatio, QString (*format)(double)) {
    ratioRow(figure + QStringLiteral(" (vs a window with one line of Chinese text)"),
             format(program), format(withText), program / withText, maxRatio);
    infoRow(figure + QStringLiteral(" (vs empty window)"), format(program), format(empty),
            program / empty);
}

int option(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 ? args.value(at + 1).toInt() : fallback;
}

int run(const QCoreApplication& app) {
    QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver*.info=false"));
    const int rounds = std::max(1, option(app.arguments(), QStringLiteral("--rounds"), 7));
    const int idleSeconds =
        std::max(1, option(app.arguments(), QStringLiteral("--idle-seconds"), 60));

    QTemporaryDir data;
    yvn::dev::DevServerConfig config;
    config.port = 0;
    config.databasePath = data.filePath(QStringLiteral("devserver.sqlite"));
    config.passwordIterations = 1000; // the demo accounts are made quickly
    yvn::dev::DevServer server(config);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "development backend: %s\n", qPrintable(error));
        return 2;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const auto start = [&](const char* program, const QStringList& args = {},
                           int closeAfterMs = 0) {
        return std::make_unique<Child>(QString::fromLatin1(program), args, base, closeAfterMs);
    };
    // Processor time of one whole run that closes 300 ms after showing its first page.
    const auto closingRunCpu = [&](const char* program, const QStringList& args = {}) {
        const double before = endedChildrenCpuMs();
        start(program, args, 300)->waitForExit();
        return endedChildrenCpuMs() - before;
    };

    // Fresh starts, the programs taking turns so that drift hits all alike.
    const QStringList text{QStringLiteral("--text"), QStringLiteral("云帆企业服务")};
    QList<double> emptyPaint, textPaint, clientPaint, clientLoaded, emptyCpu, textCpu, clientCpu,
        textClosing, clientClosing;
    for (int round = 0; round < rounds; ++round) {
        auto textWindow = start("empty_window", text);
        textPaint << textWindow->waitFor("first-paint");
        textCpu << textWindow->cpuAtMarker();
        textWindow.reset();
        auto emptyWindow = start("empty_window");
        emptyPaint << emptyWindow->waitFor("first-paint");
        emptyCpu << emptyWindow->cpuAtMarker();
        emptyWindow.reset();
        auto client = start("yorvane_client");
        clientPaint << client->waitFor("yvn-host painted");
        clientCpu << client->cpuAtMarker();
        client.reset();
        clientLoaded << start("client_probe")->waitFor("loaded");
        textClosing << closingRunCpu("empty_window", text);
        clientClosing << closingRunCpu("yorvane_client");
    }
    const double empty = median(emptyPaint);
    const double withText = median(textPaint);
    const double painted = median(clientPaint);
    const double loaded = median(clientLoaded);
    againstBothWindows(QStringLiteral("start → first frame on screen"), painted, withText, empty,
                       1.15, ms);
    againstBothWindows(QStringLiteral("processor time, start → first frame on screen"),
                       median(clientCpu), median(textCpu), median(emptyCpu), 1.2, ms);
    ratioRow(QStringLiteral("processor time, start, first page, closed 300 ms after showing (vs a "
                            "window with one line of Chinese text)"),
             ms(median(clientClosing)), ms(median(textClosing)),
             median(clientClosing) / median(textClosing), 2);
    infoRow(QStringLiteral("start → end of loading screen, development backend (vs empty "
                           "window's first frame)"),
            ms(loaded), ms(empty), loaded / empty);

    // The three side by side: started, settled, then left alone.
    auto emptyWindow = start("empty_window");
    auto textWindow = start("empty_window", text);
    auto loggedOut = start("yorvane_client");
    auto loggedIn =
        start("client_probe", {QStringLiteral("--login"), QStringLiteral("demo_customer"),
                               QStringLiteral("Yorvane-Demo-2025")});
    emptyWindow->waitFor("first-paint");
    textWindow->waitFor("first-paint");
    loggedOut->waitFor("yvn-host painted");
    loggedIn->waitFor("ready");
    const bool realtime = loggedIn->lastLine().contains("realtime=1");
    serveFor(5000);
    const double emptyPeak = emptyWindow->peakResidentMiB();
    const double outPeak = loggedOut->peakResidentMiB();
    const double inPeak = loggedIn->peakResidentMiB();
    const double textPeak = textWindow->peakResidentMiB();
    againstBothWindows(QStringLiteral("peak resident memory after start-up"), outPeak, textPeak,
                       emptyPeak, 1.4, mib);
    ratioRow(QStringLiteral("peak resident memory, logged in, lists loaded (vs a window with one "
                            "line of Chinese text)"),
             mib(inPeak), mib(textPeak), inPeak / textPeak, 2);

    const double emptyBefore = emptyWindow->cpuSeconds();
    const double outBefore = loggedOut->cpuSeconds();
    const double inBefore = loggedIn->cpuSeconds();
    serveFor(idleSeconds * 1000);
    const auto share = [&](const Child& child, double before) {
        return (child.cpuSeconds() - before) / idleSeconds * 100.0;
    };
    const double emptyIdle = share(*emptyWindow, emptyBefore);
    const double outIdle = share(*loggedOut, outBefore);
    const double inIdle = share(*loggedIn, inBefore);
    const QString goal = QStringLiteral("≤ 0.2 % of one core");
    printRow(QStringLiteral("idle processor time over %1 s, logged out (vs empty window)")
                 .arg(idleSeconds),
             percent(outIdle), percent(emptyIdle), ratioText(outIdle, emptyIdle), goal,
             outIdle <= 0.2);
    printRow(QStringLiteral("idle processor time over %1 s, logged in, %2 (vs empty window)")
                 .arg(idleSeconds)
                 .arg(realtime ? QStringLiteral("realtime channel open")
                               : QStringLiteral("realtime channel not open (not built)")),
             percent(inIdle), percent(emptyIdle), ratioText(inIdle, emptyIdle), goal,
             inIdle <= 0.2);

    // Then a long conversation open (after the idle stretch: its new conversation would wake
    // the logged-in program above).
    loggedIn.reset();
    auto heavy = start("client_probe", {QStringLiteral("--login"), QStringLiteral("demo_customer"),
                                        QStringLiteral("Yorvane-Demo-2025"),
                                        QStringLiteral("--conversation"), QStringLiteral("10000")});
    try {
        heavy->waitFor("opened");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup_bench: %s\n", failure.what());
        printRow(QStringLiteral("peak resident memory, logged in, 10,000-message conversation "
                                "open (vs empty window)"),
                 QStringLiteral("not open after 60 s"), mib(emptyPeak), QStringLiteral("—"),
                 QStringLiteral("—"), false);
        return 0;
    }
    const double heavyPeak = heavy->peakResidentMiB();
    infoRow(QStringLiteral("peak resident memory, logged in, 10,000-message conversation open "
                           "(vs empty window)"),
            mib(heavyPeak), mib(emptyPeak), heavyPeak / emptyPeak);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(app);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup_bench: %s\n", failure.what());
        return 1;
    }
}
