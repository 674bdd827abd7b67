#pragma once

#include "devices/devices_export.h"
#include "platform/audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <memory>

class QAudioSource;

namespace yvn {

class VoiceWavWriter;

// Records the system's default microphone through QAudioSource. The device is opened in its
// own preferred format and every recording is converted to 16 kHz, mono, 16-bit PCM, so a
// minute stays near 1.9 MB whatever the device gives. No gain control, echo cancellation or
// noise suppression is applied.
class YVN_DEVICES_EXPORT WavAudioRecorder : public AudioRecorder {
public:
    // Records from `device`, or from the system's default input when it is null.
    explicit WavAudioRecorder(QAudioDevice device = {});
    ~WavAudioRecorder() override;

    // Qt 6.4 has no permission query: a missing microphone or the system's privacy switch
    // counts as refused; a device that fails once opened is a failure of start() or stop().
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    QCoro::Task<> shutDown() override;
    bool isRecording() const override;

    // The format the microphone was opened in for the current or last recording, and how
    // long a stretch of sound it delivered (in microseconds).
    QAudioFormat deviceFormat() const { return m_deviceFormat; }
    qint64 deviceMicros() const;

private:
    // Stops the source and completes the file; true when the device reported no error.
    bool finishSource();

    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<VoiceWavWriter> m_writer;
    QAudioFormat m_deviceFormat;
    bool m_failed = false;
};

} // namespace yvn
