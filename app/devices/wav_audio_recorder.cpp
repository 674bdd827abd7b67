#include "devices/wav_audio_recorder.h"

#include "backend/request_errors.h"
#include "platform/wav_format.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace yvn {

namespace {

QAudioFormat voiceFormat() {
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

WavAudioRecorder::WavAudioRecorder() = default;

WavAudioRecorder::~WavAudioRecorder() {
    if (m_source) {
        finishSource();
        m_file.remove();
    }
}

QCoro::Task<bool> WavAudioRecorder::hasPermission() {
    co_return true;
}

QCoro::Task<> WavAudioRecorder::start(QString path) {
    if (m_source)
        throw PlainError(QStringLiteral("正在录音，请先结束当前录音。"));
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw PlainError(QStringLiteral("未找到可用的麦克风，请连接麦克风后重试。"));
    QAudioFormat format = voiceFormat();
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            throw PlainError(QStringLiteral("麦克风不支持录音所需的格式。"));
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PlainError(QStringLiteral("无法创建录音文件。"));
    m_sampleRate = std::uint32_t(format.sampleRate());
    m_channels = std::uint16_t(format.channelCount());
    m_bitsPerSample = std::uint16_t(format.bytesPerSample() * 8);
    // The sizes are filled in when the recording ends.
    m_file.write(wavHeader(m_sampleRate, m_channels, m_bitsPerSample, 0));
    m_source = std::make_unique<QAudioSource>(device, format);
    m_source->start(&m_file);
    if (m_source->error() != QAudio::NoError) {
        finishSource();
        m_file.remove();
        throw PlainError(QStringLiteral("无法打开麦克风，请检查麦克风权限后重试。"));
    }
    co_return;
}

void WavAudioRecorder::finishSource() {
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    if (m_file.isOpen()) {
        const qint64 dataBytes = std::max<qint64>(0, m_file.size() - kWavHeaderBytes);
        m_file.seek(0);
        m_file.write(wavHeader(m_sampleRate, m_channels, m_bitsPerSample,
                               std::uint32_t(std::min<qint64>(dataBytes, UINT32_MAX - 36))));
        m_file.close();
    }
}

QCoro::Task<std::optional<QString>> WavAudioRecorder::stop() {
    if (!m_source)
        co_return std::nullopt;
    const bool failed = m_source->error() != QAudio::NoError;
    finishSource();
    const QString path = m_file.fileName();
    if (failed) {
        m_file.remove();
        throw PlainError(QStringLiteral("录音失败，请检查麦克风后重试"));
    }
    if (m_file.size() <= kWavHeaderBytes) {
        m_file.remove();
        co_return std::nullopt;
    }
    co_return path;
}

QCoro::Task<> WavAudioRecorder::cancel() {
    if (!m_source)
        co_return;
    finishSource();
    m_file.remove();
}

bool WavAudioRecorder::isRecording() const {
    return m_source != nullptr;
}

} // namespace yvn
