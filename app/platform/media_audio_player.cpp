#include "platform/media_audio_player.h"

#include "base/request_errors.h"
#include "platform/one_shot_latch.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <qcoro/qcorotimer.h>
#include <utility>

namespace yvn {

namespace {

// How long a file may take to start playing before it counts as unplayable.
constexpr std::chrono::seconds kStartLimit{10};
// How long stopping may take before the player counts as settled anyway.
constexpr std::chrono::seconds kSettleLimit{2};

[[noreturn]] void cannotPlay() {
    throw PlainError(QStringLiteral("无法播放该音频文件。"));
}

} // namespace

MediaAudioPlayer::MediaAudioPlayer()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>()) {
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
                     [this](QMediaPlayer::PlaybackState state) {
                         if (state == QMediaPlayer::StoppedState && m_onStopped)
                             m_onStopped();
                     });
}

MediaAudioPlayer::~MediaAudioPlayer() {
    m_onStopped = nullptr;
    // The pipeline goes before the output it plays into: an output destroyed first would be
    // pulled out of a pipeline that still holds the sound server's stream.
    m_player->stop();
    m_player->setSource(QUrl());
    m_player.reset();
    m_output.reset();
}

QCoro::Task<> MediaAudioPlayer::shutDown() {
    QPointer<QMediaPlayer> player = m_player.get();
    auto* latch = new OneShotLatch(player);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, latch,
                     [latch](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::NoMedia)
                             latch->open();
                     });
    latch->openAfter(kSettleLimit);
    stop();
    // Emptying the source ends the pipeline and closes the file (Windows cannot delete the
    // temporary folder while a file in it is open).
    if (player->mediaStatus() == QMediaPlayer::NoMedia)
        latch->open();
    else
        player->setSource(QUrl());
    co_await latch->wait();
    if (!player)
        co_return;
    latch->deleteLater();
    m_file.reset(); // the player no longer reads it
    // One more turn, so that the notices its threads queued for us arrive before it goes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QCoro::Task<> MediaAudioPlayer::play(QString path) {
    auto file = std::make_unique<QFile>(path);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
        cannotPlay();
    // Without any output the file is not at fault; say what is.
    if (QMediaDevices::defaultAudioOutput().isNull())
        throw PlainError(QStringLiteral("未找到可用的音频输出设备，无法播放。"));
    stop();
    // The player reads the file through a device rather than by its file URL: Windows Media
    // Foundation under Wine resolves no "file:///" URL (a plain path or a byte stream works),
    // and every backend takes a device alike.
    std::unique_ptr<QFile> previous = std::exchange(m_file, std::move(file));
    QPointer<QMediaPlayer> player = m_player.get();
    // The latch belongs to the player, so it goes away with it and never resumes us late.
    auto* latch = new OneShotLatch(player);
    // The player enters the playing state at once; only the media status tells whether the
    // file could be read and decoded.
    QObject::connect(player, &QMediaPlayer::errorOccurred, latch, [latch] { latch->fail(); });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, latch,
                     [latch](QMediaPlayer::MediaStatus status) {
                         switch (status) {
                         case QMediaPlayer::InvalidMedia:
                             latch->fail();
                             break;
                         case QMediaPlayer::LoadedMedia:
                         case QMediaPlayer::BufferingMedia:
                         case QMediaPlayer::BufferedMedia:
                         case QMediaPlayer::EndOfMedia:
                             latch->open();
                             break;
                         default:
                             break;
                         }
                     });
    latch->openAfter(kStartLimit);
    player->setSourceDevice(m_file.get(), QUrl::fromLocalFile(path));
    previous.reset();
    player->play();
    co_await latch->wait();
    if (!player)
        co_return;
    const bool failed = latch->failed() || latch->timedOut();
    latch->deleteLater();
    if (failed) {
        player->stop();
        cannotPlay();
    }
}

void MediaAudioPlayer::stop() {
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
}

bool MediaAudioPlayer::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaAudioPlayer::setOnStopped(std::function<void()> callback) {
    m_onStopped = std::move(callback);
}

} // namespace yvn
