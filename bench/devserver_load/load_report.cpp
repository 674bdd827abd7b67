/*
 * Writes a finished Report to standard output as Markdown and judges the growth of the server's
 * memory. The samples are reduced to three figures, which are compared with the allowance, and
 * that verdict alone is returned. Errors are listed but do not affect the result, so the caller
 * has to look at the error count itself. The figures and statistics must be final before the call,
 * since they are read once, from top to bottom.
 */
#include "load_report.h"

#include "load_stats.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace yvn::load {

namespace {

QString mib(qint64 kib) {
    return QString::asprintf("%.1f MiB", double(kib) / 1024.0);
}

// Rows come out sorted by route, the order of the map. With no times only the table's head is
// printed.
void printTimes(const char* title, const std::map<QString, std::vector<double>>& times) {
    std::printf("\n%s\n\n| Route | Answers | p50 | p99 | Max |\n|---|---|---|---|---|\n", title);
    for (const auto& [route, values] : times) {
        const TimeSummary summary = summarize(values);
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms |\n", qPrintable(route),
                    summary.count, summary.p50, summary.p99, summary.max);
    }
}

} // namespace

// Expects the samples in order of time. Readings of 1000, 1200, 1500 and 1400 KiB at 55, 60, 65
// and 70 s give 1200 at one minute, 1400 as the last and 1500 as the highest. The figures stay at
// -1 if no sample qualifies.
MemoryGrowth growthAfterFirstMinute(const std::vector<MemorySample>& samples) {
    MemoryGrowth growth;
    for (const MemorySample& sample : samples) {
        // The sample of the one-minute tick, which the timer may deliver a hair early.
        if (sample.kib < 0 || sample.seconds < 57.5)
            continue;
        // Only the first qualifying sample is kept. If the reading at one minute failed, the next
        // readable one takes its place.
        if (growth.atOneMinuteKib < 0)
            growth.atOneMinuteKib = sample.kib;
        growth.lastKib = sample.kib;
        growth.highestAfterKib = qMax(growth.highestAfterKib, sample.kib);
    }
    return growth;
}

// report.stats must be set; it is used without a check.
bool printReport(const Report& report) {
    std::printf("## Development backend under load\n\n");
    // Customers are what remains of the sockets after the owners and the one staff member: 50
    // sockets with 10 owners leave 39. The lower bound of 0 keeps a very small run from printing a
    // negative number.
    std::printf("%s, %s, %d realtime sockets (%d institution owners, 1 staff "
                "member, %d customers), %d polling clients every 5 s, %.1f chat messages/s, "
                "%.0f s of load.\n",
                qPrintable(report.program),
                qPrintable(QDateTime::currentDateTimeUtc().toString(
                    QStringLiteral("yyyy-MM-dd hh:mm 'UTC'"))),
                report.sockets, report.owners, qMax(0, report.sockets - report.owners - 1),
                report.pollers, report.messagesPerSecond, report.seconds);
    std::printf("\nMessages sent: %d; pushes received: %d (plus %d unread notices); poll passes: "
                "%d, ticks skipped because a pass was still running: %d.\n",
                report.messagesSent, report.pushesDelivered, report.unreadFrames, report.pollPasses,
                report.skippedTicks);
    if (report.churning > 0)
        std::printf("Reconnecting sockets: %d, %d cycles of open, greeting and close.\n",
                    report.churning, report.reconnects);
    // The guard keeps the shares from dividing by zero. They relate to a single core: 30 s of
    // processor time in a load of 120 s is 25 %, and a program busy on several cores can pass 100
    // %.
    if (report.seconds > 0)
        std::printf("Processor time during the load: server %.1f s (%.1f %% of one core), this "
                    "program %.1f s (%.1f %%); machine load average %.1f at the start, %.1f at "
                    "the end (%d processors).\n",
                    report.processorSeconds, 100.0 * report.processorSeconds / report.seconds,
                    report.toolProcessorSeconds,
                    100.0 * report.toolProcessorSeconds / report.seconds, report.loadAverageBefore,
                    report.loadAverageAfter, QThread::idealThreadCount());

    printTimes("Answer times during the load (from the request sent to the answer read; pushes "
               "from the send to the socket):",
               report.stats->times(LoadStats::Phase::Load));
    // These times are collected in the load phase only, so they compare with the table above and
    // not with the set-up.
    printTimes("The server's own handling time of the same requests, from its log (whole "
               "milliseconds; the rest of an answer time is waiting in its queue, the network "
               "and this program):",
               report.stats->serverTimes());
    printTimes("Set-up (not part of the load):", report.stats->times(LoadStats::Phase::Setup));

    std::printf("\nServer resident memory (VmRSS), every 5 s from the start of the load:\n\n");
    // Seconds are rounded to whole numbers, so a sample taken at 59.98 s is shown as 60 s.
    QStringList samples;
    for (const MemorySample& sample : report.memory)
        samples.append(
            QStringLiteral("%1 s: %2").arg(sample.seconds, 0, 'f', 0).arg(mib(sample.kib)));
    std::printf("%s\n", qPrintable(samples.join(QStringLiteral(", "))));
    const MemoryGrowth growth = growthAfterFirstMinute(report.memory);
    // Starts as false when there is no figure, so a load that ended before the first minute fails
    // the run as well.
    bool memoryOk = growth.known();
    if (memoryOk) {
        // The last sample decides, not the highest. With an allowance of 5 MiB, going from 100 to
        // 180 and back to 104 MiB is growth of 4 MiB and passes; the peak is only printed. Growth
        // equal to the allowance passes too.
        memoryOk = growth.growthMib() <= report.maxGrowthMib;
        std::printf("\nAfter the first minute: %s at one minute, %s at the end (%+lld KiB), "
                    "highest %s; allowed growth %.1f MiB: %s.\n",
                    qPrintable(mib(growth.atOneMinuteKib)), qPrintable(mib(growth.lastKib)),
                    static_cast<long long>(growth.lastKib - growth.atOneMinuteKib),
                    qPrintable(mib(growth.highestAfterKib)), report.maxGrowthMib,
                    memoryOk ? "met" : "**exceeded**");
    } else {
        std::printf("\nThe load was too short (or the memory unreadable) for a figure after the "
                    "first minute.\n");
    }

    std::printf("\nErrors: %d", report.stats->errorCount());
    if (report.stats->errorCount() == 0)
        std::printf(" (HTTP answers outside 2xx, unanswered calls, socket closes, missing or "
                    "doubled pushes, messages the poll missed, warnings in the server log).\n");
    else
        std::printf("\n\n");
    // Prints nothing when there were no errors; otherwise one line per description, in
    // alphabetical order, with its count.
    for (const auto& [what, count] : report.stats->errors())
        std::printf("- %d × %s\n", count, qPrintable(what));
    std::printf("\nServer log: %d lines.\n", report.logLines);
    // Output redirected to a file is buffered in full, so this puts the report out before the
    // caller goes on.
    std::fflush(stdout);
    return memoryOk;
}

} // namespace yvn::load
