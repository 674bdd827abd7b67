/*
 * Streams converted microphone audio into a WAV file. create() must succeed before the audio
 * source writes; finish() then completes the file, and discard() removes it, also after finish().
 */
#include "devices/voice_wav_writer.h"

#include "platform/wav_format.h"

#include <algorithm>

namespace yvn {

namespace {

QByteArray voiceHeader(qint64 dataBytes) {
    // The RIFF size counts 36 header bytes besides the data, so the clamp keeps their sum within
    // 32 bits.
    const auto bytes = std::uint32_t(std::clamp<qint64>(dataBytes, 0, UINT32_MAX - 36));
    return wavHeader(VoiceSampleConverter::kRate, 1, 16, bytes);
}

} // namespace

VoiceWavWriter::VoiceWavWriter(const QAudioFormat& input) : m_converter(input) {}

bool VoiceWavWriter::create(const QString& path) {
    m_file.setFileName(path);
    // Unbuffered: the file grows as the microphone delivers, so its size shows that it does.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    // Reserves the header's place with a data size of zero; finish() overwrites it.
    if (m_file.write(voiceHeader(0)) != kWavHeaderBytes) {
        discard();
        return false;
    }
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 VoiceWavWriter::writeData(const char* data, qint64 bytes) {
    m_inputBytes += bytes;
    const QByteArray samples = m_converter.convert(data, bytes);
    if (!samples.isEmpty()) {
        if (m_file.write(samples) != samples.size()) {
            m_writeFailed = true;
            return -1;
        }
        m_dataBytes += samples.size();
    }
    // Reports the input bytes taken, not the converted size, even when they complete no output
    // sample yet.
    return bytes;
}

void VoiceWavWriter::finish() {
    close();
    if (!m_file.isOpen())
        return;
    m_file.seek(0);
    m_file.write(voiceHeader(m_dataBytes));
    m_file.close();
}

void VoiceWavWriter::discard() {
    close();
    m_file.close();
    m_file.remove();
}

} // namespace yvn
