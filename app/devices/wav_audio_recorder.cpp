#include "devices/wav_audio_recorder.h"

#include "base/request_errors.h"
#include "devices/microphone_consent.h"
#include "devices/voice_wav_writer.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <qcoro/qcorotimer.h>

namespace yvn {

namespace {

[[noreturn]] void recordingFailed() {
    throw PlainError(QStringLiteral("录音失败，请检查麦克风后重试"));
}

// What the device gives by itself (it resamples nothing on the way); the voice format only
// when the device does not state a usable one.
QAudioFormat captureFormat(const QAudioDevice& device) {
    const QAudioFormat preferred = device.preferredFormat();
    if (VoiceSampleConverter(preferred).isValid() && device.isFormatSupported(preferred))
        return preferred;
    const QAudioFormat voice = VoiceSampleConverter::voiceFormat();
    return device.isFormatSupported(voice) ? voice : QAudioFormat();
}

} // namespace

WavAudioRecorder::WavAudioRecorder(QAudioDevice device) : m_device(std::move(device)) {}

WavAudioRecorder::~WavAudioRecorder() {
    if (m_source) {
        finishSource();
        m_writer->discard();
    }
}

QCoro::Task<bool> WavAudioRecorder::hasPermission() {
    co_return !QMediaDevices::audioInputs().isEmpty() && !microphoneRefusedBySystem();
}

QCoro::Task<> WavAudioRecorder::start(QString path) {
    if (m_source)
        throw PlainError(QStringLiteral("正在录音，请先结束当前录音。"));
    const QAudioDevice device = m_device.isNull() ? QMediaDevices::defaultAudioInput() : m_device;
    if (device.isNull())
        recordingFailed();
    const QAudioFormat format = captureFormat(device);
    if (!format.isValid())
        recordingFailed();
    auto writer = std::make_unique<VoiceWavWriter>(format);
    if (!writer->create(path))
        throw PlainError(QStringLiteral("无法创建录音文件。"));
    m_writer = std::move(writer);
    m_deviceFormat = format;
    m_failed = false;
    m_source = std::make_unique<QAudioSource>(device, format);
    // A device that fails later (unplugged, taken away) says so through its state.
    QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this] {
        if (m_source->error() != QAudio::NoError)
            m_failed = true;
    });
    m_source->start(m_writer.get());
    if (m_source->error() != QAudio::NoError) {
        finishSource();
        m_writer->discard();
        recordingFailed();
    }
    co_return;
}

bool WavAudioRecorder::finishSource() {
    bool good = !m_failed;
    if (m_source) {
        good = good && m_source->error() == QAudio::NoError;
        m_source->disconnect();
        m_source->stop();
        m_source.reset();
    }
    if (m_writer) {
        good = good && !m_writer->writeFailed();
        m_writer->finish();
    }
    return good;
}

QCoro::Task<std::optional<QString>> WavAudioRecorder::stop() {
    if (!m_source)
        co_return std::nullopt;
    const bool good = finishSource();
    // A device that delivered nothing is as broken as one that reported an error: an empty
    // recording must never reach the chat.
    if (!good || m_writer->dataBytes() == 0) {
        m_writer->discard();
        recordingFailed();
    }
    co_return m_writer->path();
}

QCoro::Task<> WavAudioRecorder::cancel() {
    if (!m_source)
        co_return;
    finishSource();
    m_writer->discard();
}

QCoro::Task<> WavAudioRecorder::shutDown() {
    const bool wasRecording = m_source != nullptr;
    co_await cancel();
    // The source stops at once; the sound server's answer to the closed stream reaches the
    // audio thread a moment later. One turn lets what that thread queued for us arrive.
    if (wasRecording)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

qint64 WavAudioRecorder::deviceMicros() const {
    return m_writer ? m_deviceFormat.durationForBytes(qint32(m_writer->inputBytes())) : 0;
}

bool WavAudioRecorder::isRecording() const {
    return m_source != nullptr;
}

} // namespace yvn
