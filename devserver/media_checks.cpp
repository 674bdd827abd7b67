/*
 * Recognises media from its own bytes: images by their leading signature, and the length of a
 * sound by walking the chunks of a WAV file. The walk carries the byte rate from the format chunk
 * to the data chunk, so a file whose data comes first has no length.
 */
#include "media_checks.h"

#include <QtEndian>

#include <cmath>

namespace yvn::dev {

bool looksLikePngOrJpeg(const QByteArray& bytes) {
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xff\xd8\xff", 3);
    return bytes.startsWith(png) || bytes.startsWith(jpeg);
}

std::optional<qint64> wavDurationSeconds(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    bool pcm = false;
    qsizetype offset = 12;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const quint32 size = qFromLittleEndian<quint32>(data + offset + 4);
        const qsizetype body = offset + 8;
        if (id == "fmt ") {
            // The fields read below end 14 bytes into the chunk, so this test keeps those reads
            // inside the array.
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            const quint16 format = qFromLittleEndian<quint16>(data + body);
            // 1: integer PCM; 0xFFFE: the extensible header, which PCM recorders also write.
            pcm = format == 1 || format == 0xFFFE;
            byteRate = qFromLittleEndian<quint32>(data + body + 8);
            blockAlign = qFromLittleEndian<quint16>(data + body + 12);
        } else if (id == "data") {
            if (!pcm || byteRate == 0 || blockAlign == 0)
                return std::nullopt;
            // A recorder that was cut off may leave the size unset or too large: count what
            // is really there.
            const qint64 available = bytes.size() - body;
            const qint64 samples = std::min<qint64>(size, available);
            if (samples <= 0)
                return std::nullopt;
            // At 16000 bytes per second, 40000 bytes are 2.5 s and give 3; 1000 bytes round to 0
            // and are raised to 1.
            const double seconds = double(samples) / double(byteRate);
            return std::max<qint64>(1, std::llround(seconds));
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        offset = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace yvn::dev
