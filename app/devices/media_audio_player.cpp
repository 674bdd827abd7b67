#include "devices/media_audio_player.h"

#include "backend/request_errors.h"
#include "platform/one_shot_latch.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace yvn {

namespace {

// How long a file may take to start playing before it counts as unplayable.
constexpr std::chrono::seconds kStartLimit{10};

[[noreturn]] void cannotPlay() {
    throw PlainError(QStringLiteral("无法播放该音频文件。"));
}

} // namespace

MediaAudioPlayer::MediaAudioPlayer()
    : m_player(std::make_unique<QMediaPlayer>()), m_output(std::make_unique<QAudioOutput>()) {
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
                     [this](QMediaPlayer::PlaybackState state) {
                         if (state == QMediaPlayer::StoppedState && m_onStopped)
                             m_onStopped();
                     });
}

MediaAudioPlayer::~MediaAudioPlayer() {
    m_onStopped = nullptr;
    m_player->stop();
}

QCoro::Task<> MediaAudioPlayer::play(QString path) {
    if (!QFileInfo(path).isFile())
        cannotPlay();
    stop();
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
    player->setSource(QUrl::fromLocalFile(path));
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
