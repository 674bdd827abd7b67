#pragma once

#include "devices/devices_export.h"

#include <QObject>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QAudioOutput;
class QFile;
class QMediaPlayer;

namespace yvn {

class OneShotLatch;

// One file played once, through a player and an output of its own.
//
// Qt 6.4's GStreamer player deadlocks when it is stopped, given another source or destroyed
// while its decoder thread is still linking the new stream to the output: the stop's seek
// holds the output's state lock and waits for the decoder's stream lock, which that thread
// holds while it waits for the output's state lock. So a playback is ended only once its
// loading has settled, and each file gets a fresh player rather than the previous pipeline.
class YVN_DEVICES_EXPORT MediaPlayback : public QObject {
    Q_OBJECT
public:
    // Takes the opened file; `name` is the URL the player reports for it.
    MediaPlayback(std::unique_ptr<QFile> file, QUrl name);
    ~MediaPlayback() override;

    // Starts playing: true once the file plays, false when it cannot be decoded or does not
    // start in time.
    QCoro::Task<bool> start();
    bool isPlaying() const;
    // Stops, lets go of the file and the device, emits ended() and deletes itself later: at
    // once when loading has settled, otherwise as soon as it has (muted meanwhile).
    void end();
    bool isEnding() const { return m_ending; }
    bool hasEnded() const { return m_ended; }
    QMediaPlayer& player() { return *m_player; }

signals:
    // Playback came to a stop without end() (the end of the file, a failure).
    void stoppedByItself();
    void ended();

private:
    void finish();

    QUrl m_name;
    // Declared first, so that the file outlives the output and the player reading it.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    // Opens when loading has settled: loaded, refused, or out of time.
    OneShotLatch* m_settled;
    bool m_started = false;
    bool m_ending = false;
    bool m_ended = false;
};

} // namespace yvn
