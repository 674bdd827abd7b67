#include "devices/media_audio_player.h"

#include "base/request_errors.h"
#include "devices/media_playback.h"
#include "platform/one_shot_latch.h"
#include "platform/wav_format.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>

namespace yvn {

namespace {

// A well-formed PCM WAV file is what every system can play: when one does not play, the
// system's media component is at fault, not the file (Windows editions without the media
// features; Wine, whose media session cannot resolve the branch Qt's player puts behind
// every audio stream).
[[noreturn]] void cannotPlay(bool wellFormedWav) {
    if (wellFormedWav)
        throw PlainError(QStringLiteral("系统媒体组件无法播放该音频，请确认系统已安装媒体功能。"));
    throw PlainError(QStringLiteral("无法播放该音频文件。"));
}

} // namespace

MediaAudioPlayer::~MediaAudioPlayer() {
    m_onStopped = nullptr;
    // A playback still loading finishes by itself once it has settled.
    endCurrent();
}

QCoro::Task<> MediaAudioPlayer::shutDown() {
    endCurrent();
    // Taken now: nothing below touches this object, which may go while we wait.
    const std::vector<QPointer<MediaPlayback>> ending = std::exchange(m_ending, {});
    for (const QPointer<MediaPlayback>& playback : ending) {
        if (!playback || playback->hasEnded())
            continue;
        // A latch of our own: the playback deletes itself right after it has ended, which
        // could come before a wait on its own signal resumes.
        OneShotLatch latch;
        QObject::connect(playback, &MediaPlayback::ended, &latch, &OneShotLatch::open);
        QObject::connect(playback, &QObject::destroyed, &latch, &OneShotLatch::open);
        co_await latch.wait();
    }
}

QCoro::Task<> MediaAudioPlayer::play(QString path) {
    auto file = std::make_unique<QFile>(path);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
        cannotPlay(false);
    // Without any output the file is not at fault; say what is.
    if (QMediaDevices::defaultAudioOutput().isNull())
        throw PlainError(QStringLiteral("未找到可用的音频输出设备，无法播放。"));
    const bool wellFormedWav = isPcmWavHeader(file->peek(kWavHeaderBytes));
    endCurrent();
    // The player reads the file through a device rather than by its file URL: Windows Media
    // Foundation under Wine resolves no "file:///" URL (a plain path or a byte stream works),
    // and every backend takes a device alike. On GStreamer it also means that the decoder
    // gets no data before the event loop runs again, so never while the source is being set.
    QPointer<MediaPlayback> playback =
        new MediaPlayback(std::move(file), QUrl::fromLocalFile(std::move(path)));
    m_current = playback;
    QObject::connect(playback, &MediaPlayback::stoppedByItself, &m_context, [this] {
        if (m_onStopped)
            m_onStopped();
    });
    if (m_watcher)
        m_watcher(playback->player());
    const bool plays = co_await playback->start();
    // A file stopped or replaced meanwhile is nobody's concern any more.
    if (!plays && playback && !playback->isEnding()) {
        playback->end();
        cannotPlay(wellFormedWav);
    }
}

void MediaAudioPlayer::endCurrent() {
    std::erase_if(m_ending, [](const QPointer<MediaPlayback>& playback) { return !playback; });
    MediaPlayback* playback = std::exchange(m_current, nullptr);
    if (!playback)
        return;
    const bool wasStopped = playback->player().playbackState() == QMediaPlayer::StoppedState;
    QObject::disconnect(playback, nullptr, &m_context, nullptr);
    playback->end();
    m_ending.emplace_back(playback);
    if (!wasStopped && m_onStopped)
        m_onStopped();
}

void MediaAudioPlayer::stop() {
    endCurrent();
}

bool MediaAudioPlayer::isPlaying() const {
    return m_current && m_current->isPlaying();
}

void MediaAudioPlayer::setOnStopped(std::function<void()> callback) {
    m_onStopped = std::move(callback);
}

void MediaAudioPlayer::setPlayerWatcher(std::function<void(QMediaPlayer&)> watcher) {
    m_watcher = std::move(watcher);
}

} // namespace yvn
