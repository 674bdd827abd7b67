#pragma once

// The rows of the one table scripts/bench prints: each benchmark prints its rows as
// Markdown table rows, so the table reads the same in a terminal and in the README.
// Columns: figure | program | baseline | ratio | goal | met.
#include <QString>
#include <cstdio>
#include <optional>

namespace yvn::bench {

inline QString ms(double value) {
    return QString::asprintf("%.1f ms", value);
}
inline QString us(double value) {
    return QString::asprintf("%.0f µs", value);
}
inline QString mib(double value) {
    return QString::asprintf("%.1f MiB", value);
}
inline QString percent(double value) {
    return QString::asprintf("%.3f %%", value);
}
inline QString times(double ratio) {
    return QString::asprintf("%.2f×", ratio);
}

inline void printRow(const QString& figure, const QString& program, const QString& baseline,
                     const QString& ratio, const QString& goal, std::optional<bool> met) {
    const QString verdict = !met   ? QStringLiteral("–")
                            : *met ? QStringLiteral("yes")
                                   : QStringLiteral("**no**");
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(program),
                qPrintable(baseline), qPrintable(ratio), qPrintable(goal), qPrintable(verdict));
    std::fflush(stdout);
}

// A figure held to a ratio against its baseline.
inline void ratioRow(const QString& figure, const QString& program, const QString& baseline,
                     double ratio, double maxRatio) {
    printRow(figure, program, baseline, times(ratio), QStringLiteral("≤ %1×").arg(maxRatio),
             ratio <= maxRatio);
}

// A figure held to a limit of its own; the baseline and ratio are shown for scale.
inline void limitRow(const QString& figure, const QString& program, const QString& baseline,
                     double ratio, const QString& goal, bool met) {
    printRow(figure, program, baseline, times(ratio), goal, met);
}

// A figure without a goal, shown for scale.
inline void infoRow(const QString& figure, const QString& program, const QString& baseline,
                    double ratio) {
    printRow(figure, program, baseline, times(ratio), QStringLiteral("—"), std::nullopt);
}

} // namespace yvn::bench
