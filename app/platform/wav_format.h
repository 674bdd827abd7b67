#pragma once

#include "app_export.h"

#include <QByteArray>
#include <cstdint>

namespace yvn {

// The 44-byte header of a PCM WAV file holding `dataBytes` bytes of samples.
YVN_APP_EXPORT QByteArray wavHeader(std::uint32_t sampleRate, std::uint16_t channels,
                                    std::uint16_t bitsPerSample, std::uint32_t dataBytes);

inline constexpr int kWavHeaderBytes = 44;

// Whether `head` (a file's first bytes) starts a well-formed PCM WAV file in the layout above:
// RIFF/WAVE, a 16-byte format chunk for integer PCM whose rates and sizes agree, then the data.
YVN_APP_EXPORT bool isPcmWavHeader(const QByteArray& head);

} // namespace yvn
