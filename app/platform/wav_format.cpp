/*
 * Writes and recognises one fixed 44-byte WAV layout, with multi-byte numbers in little-endian
 * order on any host. The writer and the checker share the same field offsets, so a layout change
 * must be made in both.
 */
#include "platform/wav_format.h"

#include <QtEndian>

namespace yvn {

namespace {

void put32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, std::uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QByteArray wavHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bitsPerSample,
                     std::uint32_t dataBytes) {
    // Bytes in one sample across the channels: 2 channels of 16 bits give 2 * (16 / 8) = 4.
    const std::uint16_t blockAlign = std::uint16_t(channels * (bitsPerSample / 8));
    QByteArray header;
    header.reserve(kWavHeaderBytes);
    header.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples.
    put32(header, 36 + dataBytes);
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    put32(header, 16);
    put16(header, 1); // PCM
    put16(header, channels);
    put32(header, sampleRate);
    // Bytes per second: 44100 Hz with a block of 4 gives 176400.
    put32(header, sampleRate * blockAlign);
    put16(header, blockAlign);
    put16(header, bitsPerSample);
    header.append("data", 4);
    put32(header, dataBytes);
    return header;
}

bool isPcmWavHeader(const QByteArray& head) {
    // The length test comes first because the reads below use fixed offsets up to byte 35. A file
    // with another chunk between the format and the data is refused, since "data" must stand at
    // offset 36.
    if (head.size() < kWavHeaderBytes || !head.startsWith("RIFF") || head.mid(8, 8) != "WAVEfmt " ||
        head.mid(36, 4) != "data")
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const auto channels = qFromLittleEndian<std::uint16_t>(bytes + 22);
    const auto sampleRate = qFromLittleEndian<std::uint32_t>(bytes + 24);
    const auto blockAlign = qFromLittleEndian<std::uint16_t>(bytes + 32);
    const auto bits = qFromLittleEndian<std::uint16_t>(bytes + 34);
    return qFromLittleEndian<std::uint32_t>(bytes + 16) == 16 &&
           qFromLittleEndian<std::uint16_t>(bytes + 20) == 1 && channels >= 1 && channels <= 8 &&
           sampleRate >= 1000 && sampleRate <= 384000 &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
           blockAlign == channels * (bits / 8) &&
           qFromLittleEndian<std::uint32_t>(bytes + 28) == sampleRate * blockAlign;
}

} // namespace yvn
