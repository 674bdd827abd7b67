/*
 * Keeps the times and errors of a run in memory and reduces lists of times to percentiles. The
 * phase at the moment of recording decides where a time goes, so a request begun in the set-up but
 * answered in the load counts as load.
 */
#include "load_stats.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace yvn::load {

TimeSummary summarize(std::vector<double> values) {
    TimeSummary summary;
    summary.count = values.size();
    if (values.empty())
        return summary;
    std::sort(values.begin(), values.end());
    // Of 10 values, p50 is the 5th smallest, and p99 has rank ceil(9.9) = 10, the largest. The
    // clamp keeps the rank from 1 to the size.
    const auto rank = [&](double fraction) {
        const auto index = size_t(std::ceil(fraction * double(values.size())));
        return values[std::clamp<size_t>(index, 1, values.size()) - 1];
    };
    summary.p50 = rank(0.50);
    summary.p99 = rank(0.99);
    summary.max = values.back();
    return summary;
}

void LoadStats::addTime(const QString& route, double milliseconds) {
    (m_phase == Phase::Setup ? m_setupTimes : m_loadTimes)[route].push_back(milliseconds);
}

void LoadStats::addServerTime(const QString& route, double milliseconds) {
    if (m_phase == Phase::Load)
        m_serverTimes[route].push_back(milliseconds);
}

void LoadStats::addError(const QString& description) {
    // A new description starts at 0, so 1 marks its first occurrence.
    if (++m_errors[description] == 1) {
        std::fprintf(
            stderr, "%s error: %s\n",
            qPrintable(QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss"))),
            qPrintable(description));
        std::fflush(stderr);
    }
}

// Sums occurrences, not kinds: 3 of one and 2 of another make 5.
int LoadStats::errorCount() const {
    return std::accumulate(m_errors.cbegin(), m_errors.cend(), 0,
                           [](int sum, const auto& entry) { return sum + entry.second; });
}

} // namespace yvn::load
