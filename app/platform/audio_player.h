#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace yvn {

// Plays one local audio file at a time.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Starts playing; throws when the file cannot be played.
    virtual QCoro::Task<> play(QString path) = 0;
    virtual void stop() = 0;
    // Stops and waits until the audio back end has let go of the device and the file, so that
    // destroying the player right after (at logout or exit) finds no work in progress.
    virtual QCoro::Task<> shutDown() {
        stop();
        co_return;
    }
    virtual bool isPlaying() const = 0;
    // Called once whenever playback stops by itself or by stop().
    virtual void setOnStopped(std::function<void()> callback) = 0;
};

} // namespace yvn
