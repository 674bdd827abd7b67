#pragma once

#include <QByteArray>

#include <optional>

namespace yvn::dev {

// Whether the bytes start like a PNG or a JPEG file.
bool looksLikePngOrJpeg(const QByteArray& bytes);

// The length in whole seconds (rounded to the nearest, at least 1 for any sound) of a PCM WAV
// file, read from its header; none when the bytes are no such file.
std::optional<qint64> wavDurationSeconds(const QByteArray& bytes);

} // namespace yvn::dev
