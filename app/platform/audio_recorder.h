#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// Records the default microphone into a voice-message WAV file (16 kHz, mono, 16-bit PCM).
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    // False when there is no microphone or the system refuses this program its use.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into the given path; throws when no input device can be opened.
    virtual QCoro::Task<> start(QString path) = 0;
    // Finishes the file and gives its path; none when no recording runs. Throws when the
    // microphone failed or delivered nothing.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<> cancel() = 0;
    // Cancels any recording and waits until the audio back end has let go of the microphone,
    // so that destroying the recorder right after finds no work in progress.
    virtual QCoro::Task<> shutDown() { return cancel(); }
    virtual bool isRecording() const = 0;
};

} // namespace yvn
