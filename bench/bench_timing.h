#pragma once

// Timing helpers shared by the benchmarks. Times are processor time, not wall time: the
// machines that run the benchmarks are often busy with builds, which stretch wall time by
// whatever else runs but leave the work a program does itself as it is.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace yvn::bench {

// Processor time of the calling thread (the UI thread's own work), in nanoseconds.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Processor time of the whole process, all threads, in nanoseconds.
inline qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Lets the coalesced refresh, layout and paint of a shown widget happen.
inline void settle(QWidget& view) {
    QApplication::processEvents();
    QApplication::processEvents();
    view.repaint();
}

// The median of `rounds` runs of `round`, which gives the nanoseconds of the part it times,
// in milliseconds.
inline double medianMs(int rounds, const std::function<qint64()>& round) {
    std::vector<qint64> samples;
    for (int r = 0; r < rounds; ++r)
        samples.push_back(round());
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2] / 1e6;
}

} // namespace yvn::bench
