#include "devices/media_playback.h"

#include "platform/one_shot_latch.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace yvn {

namespace {

// How long a file may take to start playing before it counts as unplayable.
constexpr std::chrono::seconds kStartLimit{10};

} // namespace

MediaPlayback::MediaPlayback(std::unique_ptr<QFile> file, QUrl name)
    : m_name(std::move(name)), m_file(std::move(file)), m_output(std::make_unique<QAudioOutput>()),
      m_player(std::make_unique<QMediaPlayer>()), m_settled(new OneShotLatch(this)) {
    m_player->setAudioOutput(m_output.get());
    // The player enters the playing state at once; only the media status tells whether the
    // file could be read and decoded, and when the decoder has linked its stream.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, m_settled, &OneShotLatch::fail);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_settled,
            [latch = m_settled](QMediaPlayer::MediaStatus status) {
                switch (status) {
                case QMediaPlayer::InvalidMedia:
                    latch->fail();
                    break;
                // Not BufferingMedia: that may come before the decoder has linked its stream.
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferedMedia:
                case QMediaPlayer::EndOfMedia:
                    latch->open();
                    break;
                default:
                    break;
                }
            });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState && !m_ending)
                    emit stoppedByItself();
            });
    // Queued: the latch opens inside the player's own signal, where it must not be stopped.
    connect(
        m_settled, &OneShotLatch::opened, this,
        [this] {
            if (m_ending)
                finish();
        },
        Qt::QueuedConnection);
}

// The members go in reverse order: the pipeline before its output, the file last.
MediaPlayback::~MediaPlayback() = default;

QCoro::Task<bool> MediaPlayback::start() {
    m_started = true;
    m_settled->openAfter(kStartLimit);
    m_player->setSourceDevice(m_file.get(), m_name);
    m_player->play();
    // The latch belongs to this object, which deletes itself only after it has opened.
    co_await m_settled->wait();
    const bool plays = !m_settled->failed() && !m_settled->timedOut();
    // The latch opens inside the player's own signal; the caller may stop or destroy the
    // player next, which it must do from the event loop instead.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return plays;
}

bool MediaPlayback::isPlaying() const {
    return !m_ending && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaPlayback::end() {
    if (m_ending)
        return;
    m_ending = true;
    if (m_started && !m_settled->isOpen())
        m_output->setMuted(true);
    else
        finish();
}

void MediaPlayback::finish() {
    if (m_ended)
        return;
    m_ended = true;
    m_player->stop();
    // Emptying the source ends the pipeline; closing the file lets the temporary folder go
    // (Windows cannot delete a folder while a file in it is open).
    m_player->setSource(QUrl());
    m_file->close();
    emit ended();
    // One more turn before it goes, so that the notices its threads queued for us arrive. A
    // timer rather than deleteLater(): that waits for the event loop it was called in to
    // return, which a wait at the top level (a test's) never sees.
    QTimer::singleShot(0, this, [this] { delete this; });
}

} // namespace yvn
