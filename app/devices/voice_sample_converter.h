#pragma once

#include "devices/devices_export.h"

#include <QAudioFormat>
#include <QByteArray>
#include <cstdint>

namespace yvn {

// Turns whatever a microphone delivers (any rate, any channel count, 8/16/32-bit integer or
// float samples) into the voice-message format: 16 kHz, mono, 16-bit little-endian PCM.
// Channels are averaged; the rate is changed by averaging each output sample's span of input
// (a box filter, enough for speech). Feed chunks as they arrive: a frame split between two
// chunks is kept until the rest comes.
class YVN_DEVICES_EXPORT VoiceSampleConverter {
public:
    static constexpr int kRate = 16000;

    // The output format every voice message uses.
    static QAudioFormat voiceFormat();

    explicit VoiceSampleConverter(const QAudioFormat& input);

    // False for formats it cannot read (unknown sample format, no channels, no rate).
    bool isValid() const;
    QByteArray convert(const char* data, qint64 bytes);

private:
    double sampleAt(const char* frame, int channel) const;
    void push(double mono, QByteArray& out);

    QAudioFormat m_input;
    int m_frameBytes = 0;
    QByteArray m_partial;
    // The current output sample is filled in units of 1/(inRate*16000) s: an input sample
    // lasts kRate units, an output sample inRate units. Integers, so the rate never drifts.
    std::int64_t m_filled = 0;
    double m_sum = 0;
};

} // namespace yvn
