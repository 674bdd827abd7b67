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
    virtual bool isPlaying() const = 0;
    // Called once whenever playback stops by itself or by stop().
    virtual void setOnStopped(std::function<void()> callback) = 0;
};

} // namespace yvn
