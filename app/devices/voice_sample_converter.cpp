/*
 * Converts microphone audio of varying formats to voice PCM in a stream. convert() cuts the
 * incoming bytes into whole frames, sampleAt() scales each channel to about -1..1, and push()
 * spreads the averaged value over the output samples it covers. Leftover bytes and the half-filled
 * output sample carry over between calls, so one converter serves one recording.
 */
#include "devices/voice_sample_converter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace yvn {

QAudioFormat VoiceSampleConverter::voiceFormat() {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

VoiceSampleConverter::VoiceSampleConverter(const QAudioFormat& input)
    : m_input(input), m_frameBytes(input.bytesPerFrame()) {}

bool VoiceSampleConverter::isValid() const {
    return m_input.sampleFormat() != QAudioFormat::Unknown && m_input.channelCount() > 0 &&
           m_input.sampleRate() > 0 && m_frameBytes > 0;
}

double VoiceSampleConverter::sampleAt(const char* frame, int channel) const {
    const char* at = frame + channel * m_input.bytesPerSample();
    switch (m_input.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit silence is 128: 0 becomes -1.0 and 255 about 0.992.
        return (double(static_cast<unsigned char>(*at)) - 128.0) / 128.0;
    case QAudioFormat::Int16:
        return qFromLittleEndian<qint16>(at) / 32768.0;
    case QAudioFormat::Int32:
        return qFromLittleEndian<qint32>(at) / 2147483648.0;
    case QAudioFormat::Float:
        return double(qFromLittleEndian<float>(at));
    default:
        return 0;
    }
}

// At 48000 Hz three inputs of 16000 units fill one output sample; at 8000 Hz one input fills two.
// At 44100 Hz the third input gives 12100 units to the first output sample and its remaining 3900
// to the next.
void VoiceSampleConverter::push(double mono, QByteArray& out) {
    const std::int64_t outputSpan = m_input.sampleRate();
    std::int64_t left = kRate;
    while (left > 0) {
        const std::int64_t take = std::min(left, outputSpan - m_filled);
        m_sum += mono * double(take);
        m_filled += take;
        left -= take;
        if (m_filled == outputSpan) {
            // Full scale 1.0 gives 32768, one more than 16 bits hold, hence the clamp.
            const long value = std::lround(m_sum / double(outputSpan) * 32768.0);
            char bytes[2];
            qToLittleEndian(qint16(std::clamp(value, -32768L, 32767L)), bytes);
            out.append(bytes, 2);
            m_filled = 0;
            m_sum = 0;
        }
    }
}

QByteArray VoiceSampleConverter::convert(const char* data, qint64 bytes) {
    QByteArray out;
    if (!isValid() || bytes <= 0)
        return out;
    m_partial.append(data, bytes);
    const int channels = m_input.channelCount();
    const qint64 frames = m_partial.size() / m_frameBytes;
    // The extra sample covers one completed by what earlier calls left in m_filled.
    out.reserve(int(frames * kRate / m_input.sampleRate() + 1) * 2);
    for (qint64 i = 0; i < frames; ++i) {
        const char* frame = m_partial.constData() + i * m_frameBytes;
        double mono = 0;
        for (int channel = 0; channel < channels; ++channel)
            mono += sampleAt(frame, channel);
        push(mono / channels, out);
    }
    m_partial.remove(0, int(frames * m_frameBytes));
    return out;
}

} // namespace yvn
