#pragma once

#include "app_export.h"
#include "platform/audio_player.h"

#include <QPointer>
#include <memory>

class QAudioOutput;
class QFile;
class QMediaPlayer;

namespace yvn {

// Plays local audio files through QMediaPlayer on the system's default output.
class YVN_APP_EXPORT MediaAudioPlayer : public AudioPlayer {
public:
    MediaAudioPlayer();
    ~MediaAudioPlayer() override;

    QCoro::Task<> play(QString path) override;
    void stop() override;
    QCoro::Task<> shutDown() override;
    bool isPlaying() const override;
    void setOnStopped(std::function<void()> callback) override;

private:
    // The file being played; declared first so that it outlives the player reading it.
    std::unique_ptr<QFile> m_file;
    // Declared before the player, so that it outlives it whatever the destructor does.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::function<void()> m_onStopped;
};

} // namespace yvn
