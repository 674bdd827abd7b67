/*
 * Runs the development backend as a child process and turns its output into measurements. Output
 * is read as it arrives and once more when the process ends; it is copied to a log file and
 * searched for the port, request times and error lines, which go to the shared LoadStats. Callers
 * have to wait for the port before sending requests. A wanted stop is marked beforehand, so that
 * the end of the process is not counted as an error. Memory and processor figures come from
 * Linux's /proc, with -1 where they cannot be read.
 */
#include "devserver_process.h"

#include "load_stats.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <unistd.h>

namespace yvn::load {

DevserverProcess::DevserverProcess(QString program, QString folder, LoadStats& stats)
    : m_program(std::move(program)), m_log(QDir(folder).filePath(QStringLiteral("devserver.log"))),
      m_stats(stats) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DevserverProcess::readLog);
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Takes in what is still buffered, so the last lines before a crash reach the log and the
        // error count.
        readLog();
        if (!m_stopping)
            m_stats.addError(QStringLiteral("the devserver ended during the run (%1 %2)")
                                 .arg(status == QProcess::CrashExit ? QStringLiteral("crash")
                                                                    : QStringLiteral("exit"))
                                 .arg(code));
    });
}

DevserverProcess::~DevserverProcess() {
    stop();
}

void DevserverProcess::start(const QStringList& extraArguments, const QString& customerPassword) {
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_stats.addError(QStringLiteral("cannot write %1").arg(m_log.fileName()));
    const QString database =
        QDir(QFileInfo(m_log.fileName()).absolutePath()).filePath(QStringLiteral("load.sqlite"));
    // Port 0 lets the system pick a free one; readLog learns it from the server's log.
    QStringList arguments{QStringLiteral("--listen"),   QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"),     QStringLiteral("0"),
                          QStringLiteral("--database"), database,
                          QStringLiteral("--fresh")};
    arguments += extraArguments;
    // The password of the seeded customers goes through the environment, not the command line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("YVN_LOAD_CUSTOMER_PASSWORD"), customerPassword);
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, arguments);
}

void DevserverProcess::readLog() {
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    // "[yvn.devserver.http] GET /api/conversations/46/messages -> 200 (3 ms)"
    static const QRegularExpression request(
        QStringLiteral("\\[yvn\\.devserver\\.http\\] (\\S+) /api(\\S*) -> \\d+ \\((\\d+) ms\\)"));
    // Folds ids so that times add up per route: /conversations/46/messages becomes
    // /conversations/{id}/messages. The lookahead leaves the next slash in place, so two ids in a
    // row are both replaced.
    static const QRegularExpression number(QStringLiteral("/\\d+(?=/|$)"));
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (m_log.isOpen())
        m_log.write(chunk);
    // A chunk may end in the middle of a line or of a UTF-8 character, so only complete lines are
    // decoded and the rest waits for the next chunk.
    m_partialLine += chunk;
    qsizetype end = 0;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partialLine.left(end));
        m_partialLine.remove(0, end + 1);
        ++m_lines;
        if (m_port == 0) {
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
        }
        const QRegularExpressionMatch handled = request.match(line);
        if (handled.hasMatch()) {
            QString path = handled.captured(2);
            path.replace(number, QStringLiteral("/{id}"));
            m_stats.addServerTime(handled.captured(1) + QLatin1Char(' ') + path,
                                  handled.captured(3).toDouble());
        }
        // Also the reports of a sanitizer build ("ERROR: AddressSanitizer", "runtime error:").
        if (line.contains(QLatin1String(" WARNING ")) || line.contains(QLatin1String(" ERROR ")) ||
            line.contains(QLatin1String("Sanitizer")) ||
            line.contains(QLatin1String("runtime error:")))
            m_stats.addError(
                QStringLiteral("devserver log: %1").arg(line.section(QLatin1Char(' '), 2, -1)));
    }
}

qint64 DevserverProcess::residentKib() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (pid() <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line "VmRSS:   51234 kB" gives 51234.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double DevserverProcess::processorSeconds() const {
    return pid() > 0 ? processorSecondsOf(pid()) : -1;
}

double processorSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces; the fields are counted after its closing parenthesis.
    const QByteArray text = stat.readAll();
    // The list starts at field 3 of the line, the state, so field 14 is at index 11. With 250 and
    // 50 ticks at 100 per second, the result is 3 seconds.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double machineLoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double value = file.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? value : -1;
}

void DevserverProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Set before terminate(), because the finished handler runs during the wait below and reads
    // it.
    m_stopping = true;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Closed last, after the finished handler has written the remaining output.
    m_log.close();
}

} // namespace yvn::load
