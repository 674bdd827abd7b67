// The first voice playback and the first city lookup of a fresh process, through the real
// components the host registers, with the module that holds them (Qt Multimedia, Qt
// Positioning) loaded on that first use as the program does, against the same with the
// module loaded at start-up, as it was before it moved out of the start. Each figure is the
// median of fresh processes (this program started again with --child).
//  - playback: from asking for a player to the file playing (0.5 s of silence, 16 kHz WAV);
//  - lookup: from asking for the location to its answer (a position, or the message that
//    there is none; either way the user sees the outcome).
// Options: --rounds <n> (default 7).
#include "bench_table.h"
#include "hall/location_service.h"
#include "platform/platform.h"
#include "platform/wav_format.h"
#include "shell/app_entry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace yvn;
using namespace yvn::bench;

namespace {

// What loading the module may add to the first use: half of the pause a user would see.
constexpr double kAddedAtMostMs = 50;

QCoro::Task<> playOnce(QString path) {
    std::unique_ptr<AudioPlayer> player = Platform::instance().createAudioPlayer();
    co_await player->play(path);
    player->stop();
}

QCoro::Task<> locateOnceAnyway() {
    try {
        Platform::instance().locationAccess();
        co_await locateOnce(Platform::instance().location);
    } catch (const std::exception& answer) {
        std::fprintf(stderr, "first_use_bench: the lookup answered: %s\n", answer.what());
    }
}

// One measurement in this fresh process; prints the milliseconds.
int child(const QString& what, bool preload) {
    for (const char* name : {"audio_player", "file_dialogs", "secure_credential_store", "location",
                             "audio_recorder", "url_launcher"})
        yvnRegisterComponent(name);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("voice.wav"));
    QFile file(wav);
    const QByteArray silence(16000, '\0'); // 0.5 s of 16-bit mono at 16 kHz
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(wavHeader(16000, 1, 16, std::uint32_t(silence.size())) + silence) < 0)
        return 2;
    file.close();
    if (preload) {
        QLibrary module(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/data/libyvn_devices.so"));
        if (!module.load()) {
            std::fprintf(stderr, "first_use_bench: %s\n", qPrintable(module.errorString()));
            return 2;
        }
    }
    QElapsedTimer clock;
    clock.start();
    try {
        QCoro::waitFor(what == QLatin1String("playback") ? playOnce(wav) : locateOnceAnyway());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "first_use_bench: %s\n", failure.what());
        return 1;
    }
    std::printf("%.3f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

double medianOf(int rounds, const QString& what, bool preload) {
    QList<double> samples;
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--child"), what};
        if (preload)
            arguments << QStringLiteral("--preload");
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            return -1;
        samples << process.readAllStandardOutput().trimmed().toDouble();
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void row(const QString& figure, double onFirstUse, double atStart) {
    const QString goal = QStringLiteral("≤ %1 ms more").arg(kAddedAtMostMs);
    if (onFirstUse < 0 || atStart < 0) {
        printRow(figure, QStringLiteral("failed"), QString(), QString(), goal, false);
        return;
    }
    limitRow(figure, ms(onFirstUse), ms(atStart), onFirstUse / atStart, goal,
             onFirstUse - atStart <= kAddedAtMostMs);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype childAt = args.indexOf(QStringLiteral("--child"));
    if (childAt > 0)
        return child(args.value(childAt + 1), args.contains(QStringLiteral("--preload")));
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = std::max(1, roundsAt > 0 ? args.value(roundsAt + 1).toInt() : 7);
    row(QStringLiteral("first voice playback, ask → playing, media module loaded then (vs loaded "
                       "at start-up)"),
        medianOf(rounds, QStringLiteral("playback"), false),
        medianOf(rounds, QStringLiteral("playback"), true));
    row(QStringLiteral("first city lookup, ask → answer, positioning module loaded then (vs "
                       "loaded at start-up)"),
        medianOf(rounds, QStringLiteral("lookup"), false),
        medianOf(rounds, QStringLiteral("lookup"), true));
    return 0;
}
