#pragma once

#include <QString>

#include <map>
#include <vector>

namespace yvn::load {

// Nearest-rank percentiles of a set of times in milliseconds.
struct TimeSummary {
    size_t count = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};
TimeSummary summarize(std::vector<double> values);

// What a load run records: answer times per route, kept apart for the set-up and the load
// itself, and every error counted by its description.
class LoadStats {
public:
    enum class Phase { Setup, Load };

    void setPhase(Phase phase) { m_phase = phase; }
    void addTime(const QString& route, double milliseconds);
    // The server's own handling time of a request, from its log (load phase only).
    void addServerTime(const QString& route, double milliseconds);
    // The first occurrence of each kind is printed to stderr at once, with the run's clock.
    void addError(const QString& description);

    int errorCount() const;
    const std::map<QString, int>& errors() const { return m_errors; }
    const std::map<QString, std::vector<double>>& times(Phase phase) const {
        return phase == Phase::Setup ? m_setupTimes : m_loadTimes;
    }
    const std::map<QString, std::vector<double>>& serverTimes() const { return m_serverTimes; }

private:
    Phase m_phase = Phase::Setup;
    std::map<QString, std::vector<double>> m_setupTimes;
    std::map<QString, std::vector<double>> m_loadTimes;
    std::map<QString, std::vector<double>> m_serverTimes;
    std::map<QString, int> m_errors;
};

} // namespace yvn::load
