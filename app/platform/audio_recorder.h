#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// Records the default microphone into a PCM WAV file.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into the given path; throws when no input device can be opened.
    virtual QCoro::Task<> start(QString path) = 0;
    // Finishes the file and gives its path, or none when nothing was recorded.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<> cancel() = 0;
    virtual bool isRecording() const = 0;
};

} // namespace yvn
