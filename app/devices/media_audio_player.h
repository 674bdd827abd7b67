#pragma once

#include "devices/devices_export.h"
#include "platform/audio_player.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QMediaPlayer;

namespace yvn {

class MediaPlayback;

// Plays local audio files through QMediaPlayer on the system's default output, each file
// through a player of its own (see MediaPlayback for why).
class YVN_DEVICES_EXPORT MediaAudioPlayer : public AudioPlayer {
public:
    MediaAudioPlayer() = default;
    ~MediaAudioPlayer() override;

    QCoro::Task<> play(QString path) override;
    void stop() override;
    QCoro::Task<> shutDown() override;
    bool isPlaying() const override;
    void setOnStopped(std::function<void()> callback) override;
    // Tests see each player before it gets its source.
    void setPlayerWatcher(std::function<void(QMediaPlayer&)> watcher);

private:
    // Ends the current playback, telling the owner when it had not stopped yet.
    void endCurrent();

    QPointer<MediaPlayback> m_current;
    // Ended but still finishing; shutDown() waits for them.
    std::vector<QPointer<MediaPlayback>> m_ending;
    std::function<void()> m_onStopped;
    std::function<void(QMediaPlayer&)> m_watcher;
    // Connections to the playbacks, which may outlive this object, go with it.
    QObject m_context;
};

} // namespace yvn
