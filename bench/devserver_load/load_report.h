#pragma once

#include <QString>

#include <vector>

namespace yvn::load {

class LoadStats;

// The server's resident memory, `seconds` after the load began.
struct MemorySample {
    double seconds = 0;
    qint64 kib = -1;
};

// What the first minute left behind: the sample at one minute, the last and the highest after.
struct MemoryGrowth {
    qint64 atOneMinuteKib = -1;
    qint64 lastKib = -1;
    qint64 highestAfterKib = -1;
    bool known() const { return atOneMinuteKib >= 0 && lastKib >= 0; }
    double growthMib() const { return double(lastKib - atOneMinuteKib) / 1024.0; }
};
MemoryGrowth growthAfterFirstMinute(const std::vector<MemorySample>& samples);

struct Report {
    const LoadStats* stats = nullptr;
    int sockets = 0;
    int owners = 0;
    int pollers = 0;
    double seconds = 0;
    double messagesPerSecond = 0;
    int messagesSent = 0;
    int pushesDelivered = 0;
    int unreadFrames = 0;
    int pollPasses = 0;
    int skippedTicks = 0;
    int churning = 0;   // sockets that kept reconnecting
    int reconnects = 0; // their completed open-greet-close cycles
    std::vector<MemorySample> memory;
    double processorSeconds = 0;     // of the server, during the load
    double toolProcessorSeconds = 0; // of this program, during the load
    double loadAverageBefore = -1;   // the machine's, as the load began and ended
    double loadAverageAfter = -1;
    double maxGrowthMib = 0;
    QString program; // the devserver program that ran
    QString logPath;
    int logLines = 0;
};

// Prints the report to standard output as Markdown; false when the memory grew beyond the
// allowance after the first minute (or could not be read), which fails the run.
bool printReport(const Report& report);

} // namespace yvn::load
