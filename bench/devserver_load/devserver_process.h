#pragma once

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace yvn::load {

class LoadStats;

// Processor time (user + system) of a process so far, in seconds; -1 when it cannot be read.
double processorSecondsOf(qint64 pid);
// The machine's load average over the last minute; -1 when it cannot be read.
double machineLoadAverage();

// The real devserver program as a child process with a database of its own in `folder`,
// listening on a free loopback port. Its log goes to <folder>/devserver.log; warnings and
// errors in it count as errors of the run, and an exit before stop() does too.
class DevserverProcess : public QObject {
    Q_OBJECT

public:
    DevserverProcess(QString program, QString folder, LoadStats& stats);
    ~DevserverProcess() override;

    // Starts the program; port() is known once the log says where it listens.
    void start(const QStringList& extraArguments, const QString& customerPassword);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString logPath() const { return m_log.fileName(); }
    int logLines() const { return m_lines; }

    // Resident memory (VmRSS) in KiB, -1 when it cannot be read.
    qint64 residentKib() const;
    // Processor time used so far (user + system), in seconds; -1 when it cannot be read.
    double processorSeconds() const;

    void stop();

private:
    void readLog();

    QString m_program;
    QProcess m_process;
    QFile m_log;
    LoadStats& m_stats;
    QByteArray m_partialLine;
    quint16 m_port = 0;
    int m_lines = 0;
    bool m_stopping = false;
};

} // namespace yvn::load
