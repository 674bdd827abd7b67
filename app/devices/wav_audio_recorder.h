#pragma once

#include "devices/devices_export.h"
#include "platform/audio_recorder.h"

#include <QFile>
#include <QPointer>
#include <memory>

class QAudioSource;

namespace yvn {

// Records the system's default microphone through QAudioSource into a PCM WAV file:
// 16 kHz, mono, 16-bit where the device takes it, else the device's preferred rate and
// channels (the file header always tells the truth). No gain control, echo cancellation
// or noise suppression is applied.
class YVN_DEVICES_EXPORT WavAudioRecorder : public AudioRecorder {
public:
    WavAudioRecorder();
    ~WavAudioRecorder() override;

    // Qt 6.4 has no permission query: the system decides when the microphone is opened,
    // and a refusal surfaces as a failure of start().
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    bool isRecording() const override;

private:
    void finishSource();

    std::unique_ptr<QAudioSource> m_source;
    QFile m_file;
    std::uint32_t m_sampleRate = 0;
    std::uint16_t m_channels = 0;
    std::uint16_t m_bitsPerSample = 0;
};

} // namespace yvn
