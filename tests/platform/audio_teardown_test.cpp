// Playing or recording and then quitting, over and over, through the real audio back end: no
// round may abort, neither inside one process nor at the end of a program. Also what the
// recorder makes of a 48 kHz stereo microphone.
//
// The round counts are kept small enough for CI; YVN_AUDIO_ROUNDS and YVN_AUDIO_STARTS give
// the long form (scripts/audio-teardown runs 200 rounds and 50 starts).
#include "audio_test_main.h"
#include "devices/media_audio_player.h"
#include "devices/wav_audio_recorder.h"
#include "platform/platform.h"
#include "platform/wav_format.h"
#include "shell/app_entry.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace yvn;

namespace {

int countFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Ten seconds of a 440 Hz tone, long enough to be still playing when the round quits.
void writeTone(const QString& path) {
    QByteArray samples;
    for (int i = 0; i < 160000; ++i) {
        char bytes[2];
        qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0)), bytes);
        samples.append(bytes, 2);
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(wavHeader(16000, 1, 16, quint32(samples.size())) + samples);
}

QCoro::Task<bool> waitForSamples(const QString& path) {
    for (int i = 0; i < 250 && QFileInfo(path).size() <= kWavHeaderBytes; ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return QFileInfo(path).size() > kWavHeaderBytes;
}

// One program start: plays or records, then quits the way the host does: the view (and its
// player or recorder) is deleted inside the event loop, the loop ends, the components go
// before the application object, and the process ends without the toolkit's exit-time
// destructors. With --exit-normally it returns from main instead, as programs usually do.
QCoro::Task<> childRound(QString mode, QString folder, std::shared_ptr<int> code) {
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<AudioRecorder> recorder;
    try {
        if (mode == QLatin1String("play")) {
            const QString path = folder + QStringLiteral("/tone.wav");
            writeTone(path);
            player = Platform::instance().createAudioPlayer();
            co_await player->play(path);
            *code = player->isPlaying() ? 0 : 3;
        } else {
            const QString path = folder + QStringLiteral("/recording.wav");
            recorder = Platform::instance().createAudioRecorder();
            co_await recorder->start(path);
            *code = (co_await waitForSamples(path)) ? 0 : 3;
        }
    } catch (...) {
        *code = 4;
    }
    player.reset();
    recorder.reset();
    QCoreApplication::exit(*code);
}

int runChild(int argc, char** argv, const QString& mode, bool exitNormally) {
    int code = 2;
    {
        QApplication application(argc, argv);
        for (const char* name : {"audio_player", "file_dialogs", "secure_credential_store",
                                 "location", "audio_recorder", "url_launcher"})
            yvnRegisterComponent(name);
        QTemporaryDir folder;
        auto result = std::make_shared<int>(2);
        childRound(mode, folder.path(), result);
        code = QApplication::exec();
        yvnReleaseComponents();
    }
    if (exitNormally)
        return code;
    test::endPastAudioTeardown(code);
}

// What one player went through: its media statuses in order, and whether it (and its output)
// is gone.
struct PlayerRecord {
    QList<QMediaPlayer::MediaStatus> statuses;
    bool gone = false;
};
using PlayerRecords = std::vector<std::shared_ptr<PlayerRecord>>;

void recordPlayers(MediaAudioPlayer& player, PlayerRecords& records) {
    player.setPlayerWatcher([&records](QMediaPlayer& mediaPlayer) {
        auto record = std::make_shared<PlayerRecord>();
        records.push_back(record);
        QObject::connect(
            &mediaPlayer, &QMediaPlayer::mediaStatusChanged,
            [record](QMediaPlayer::MediaStatus status) { record->statuses.append(status); });
        // The player cuts its own connections as it goes; its output goes right after it.
        QObject::connect(mediaPlayer.audioOutput(), &QObject::destroyed,
                         [record] { record->gone = true; });
    });
}

QString describe(const PlayerRecords& records) {
    QString text;
    for (const auto& record : records)
        text += QDebug::toString(record->statuses) + (record->gone ? u" gone\n"_qs : u"\n"_qs);
    return text;
}

// A player stopped, given a new source or destroyed while it loads deadlocks now and then in
// Qt 6.4's GStreamer back end: its status then goes from loading straight back to no media.
bool clearedWhileLoading(const PlayerRecord& record) {
    for (qsizetype i = 0; i + 1 < record.statuses.size(); ++i)
        if (record.statuses[i] == QMediaPlayer::LoadingMedia &&
            record.statuses[i + 1] == QMediaPlayer::NoMedia)
            return true;
    return false;
}

bool haveSoundServer() {
    return !QMediaDevices::defaultAudioOutput().isNull() &&
           !QMediaDevices::defaultAudioInput().isNull();
}

} // namespace

class AudioTeardownTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Platform::instance().reset();
        if (!haveSoundServer())
            QSKIP("no sound server with an output and an input");
    }
    void cleanup() { Platform::instance().reset(); }

    void playThenQuitRepeats() {
        const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
        writeTone(path);
        // Fewer rounds than recording in CI: Qt 6.4's GStreamer player can deadlock on rare
        // occasions while it opens a source (not a teardown fault), and every round is a chance.
        const int rounds = countFromEnvironment("YVN_AUDIO_ROUNDS", 4);
        int stopped = 0;
        for (int round = 0; round < rounds; ++round) {
            auto player = std::make_unique<MediaAudioPlayer>();
            player->setOnStopped([&stopped] { ++stopped; });
            QCoro::waitFor(player->play(path));
            QVERIFY2(player->isPlaying(), qPrintable(QString::number(round)));
            if (round % 2 == 0) {
                // At logout: stopped, settled, then destroyed.
                QCoro::waitFor(player->shutDown());
                QVERIFY(!player->isPlaying());
            }
            // At exit: destroyed as it is, still playing on the odd rounds.
            player.reset();
        }
        // Every shut-down round told its owner that playback ended.
        QCOMPARE(stopped, (rounds + 1) / 2);
    }

    void playOverALoadingPlayThenQuitRepeats() {
        const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
        writeTone(path);
        const int rounds = countFromEnvironment("YVN_AUDIO_ROUNDS", 4);
        PlayerRecords records;
        std::vector<QCoro::Task<>> unfinished;
        for (int round = 0; round < rounds; ++round) {
            auto player = std::make_unique<MediaAudioPlayer>();
            recordPlayers(*player, records);
            // One voice message clicked and, before it has loaded, another.
            unfinished.push_back(player->play(path));
            QCoro::waitFor(player->play(path));
            QVERIFY2(player->isPlaying(), qPrintable(QString::number(round)));
            // A third one, and the program logs out or quits before it has loaded.
            unfinished.push_back(player->play(path));
            if (round % 2 == 0)
                QCoro::waitFor(player->shutDown());
            player.reset();
        }
        QCOMPARE(records.size(), size_t(3 * rounds));
        // Every player finishes and goes, without having been cleared while it loaded.
        QTRY_VERIFY2_WITH_TIMEOUT(std::all_of(records.begin(), records.end(),
                                              [](const auto& record) { return record->gone; }),
                                  qPrintable(describe(records)), 60000);
        for (const auto& record : records) {
            QVERIFY2(!clearedWhileLoading(*record), qPrintable(QDebug::toString(record->statuses)));
            QCOMPARE(record->statuses.constLast(), QMediaPlayer::NoMedia);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(unfinished.begin(), unfinished.end(),
                                             [](const auto& task) { return task.isReady(); }),
                                 60000);
    }

    void recordThenQuitRepeats() {
        const int rounds = countFromEnvironment("YVN_AUDIO_ROUNDS", 8);
        for (int round = 0; round < rounds; ++round) {
            const QString path = m_dir.filePath(QStringLiteral("recording-%1.wav").arg(round));
            auto recorder = std::make_unique<WavAudioRecorder>();
            QCoro::waitFor(recorder->start(path));
            QVERIFY2(QCoro::waitFor(waitForSamples(path)), qPrintable(QString::number(round)));
            if (round % 2 == 0)
                QCoro::waitFor(recorder->shutDown());
            recorder.reset();
            // Quitting in the middle never leaves a half recording behind.
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        }
    }

    void programStartsEndCleanly_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("play then quit") << QStringLiteral("play");
        QTest::newRow("record then quit") << QStringLiteral("record");
    }
    void programStartsEndCleanly() {
        QFETCH(QString, mode);
        const int starts = countFromEnvironment("YVN_AUDIO_STARTS", 4);
        for (int start = 0; start < starts; ++start) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray errors = child.readAllStandardError();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(QStringLiteral("start %1: exit %2\n%3")
                                    .arg(start)
                                    .arg(child.exitCode())
                                    .arg(QString::fromLocal8Bit(errors))));
            QVERIFY2(!errors.contains("Assertion"), errors.constData());
        }
    }

    void recordsVoiceFormatFromA48kStereoMicrophone() {
        // The test session's second null source (scripts/test-session.sh).
        QAudioDevice stereo;
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            if (device.id() == "yvn_null_48k_stereo")
                stereo = device;
        if (stereo.isNull())
            QSKIP("no 48 kHz stereo source yvn_null_48k_stereo on this sound server");

        WavAudioRecorder recorder(stereo);
        const QString path = m_dir.filePath(QStringLiteral("stereo.wav"));
        QCoro::waitFor(recorder.start(path));
        // The device was opened as it is, not asked for the voice format.
        QCOMPARE(recorder.deviceFormat().sampleRate(), 48000);
        QCOMPARE(recorder.deviceFormat().channelCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > kWavHeaderBytes + 2 * 32000, 60000);
        const std::optional<QString> recorded = QCoro::waitFor(recorder.stop());
        const double seconds = recorder.deviceMicros() / 1e6;
        QCOMPARE(recorded, std::optional<QString>(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        auto le16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        QCOMPARE(le16(22), quint16(1));
        QCOMPARE(le32(24), 16000u);
        QCOMPARE(le16(34), quint16(16));
        QCOMPARE(le32(40), quint32(bytes.size() - kWavHeaderBytes));
        // 32,000 bytes for each second of sound the microphone gave (48 kHz stereo 16-bit
        // would be 192,000), to a sample or two at the ends.
        const double perSecond = (bytes.size() - kWavHeaderBytes) / seconds;
        qInfo("%.2f s of sound, %lld bytes of samples, %.0f bytes per second", seconds,
              qlonglong(bytes.size() - kWavHeaderBytes), perSecond);
        QVERIFY2(seconds >= 2.0, qPrintable(QString::number(seconds)));
        QVERIFY2(qAbs(perSecond - 32000) < 100, qPrintable(QString::number(perSecond)));
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        const bool exitNormally = argc >= 4 && qstrcmp(argv[3], "--exit-normally") == 0;
        return runChild(argc, argv, QString::fromLatin1(argv[2]), exitNormally);
    }
    int code = 0;
    {
        QApplication application(argc, argv);
        AudioTeardownTest test;
        code = QTest::qExec(&test, argc, argv);
    }
    test::endPastAudioTeardown(code);
}

#include "audio_teardown_test.moc"
