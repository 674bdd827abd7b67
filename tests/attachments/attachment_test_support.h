#pragma once

#include "../chat/chat_test_support.h"
#include "platform/platform.h"
#include "scripted_file_dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QtEndian>

namespace yvn::test {

inline QByteArray pngBytes(int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x16, 0x75, 0xEC));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The format fields of a PCM WAV header.
struct WavInfo {
    bool valid = false;
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0, dataBytes = 0;
};

inline WavInfo wavInfo(const QByteArray& bytes) {
    WavInfo info;
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        bytes.mid(36, 4) != "data")
        return info;
    const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
    info.format = qFromLittleEndian<quint16>(h + 20);
    info.channels = qFromLittleEndian<quint16>(h + 22);
    info.rate = qFromLittleEndian<quint32>(h + 24);
    info.bits = qFromLittleEndian<quint16>(h + 34);
    info.dataBytes = qFromLittleEndian<quint32>(h + 40);
    info.valid = info.dataBytes == quint32(bytes.size() - 44);
    return info;
}

inline QJsonObject attachmentContent(const QByteArray& bytes) {
    return QJsonObject{{"content_base64", QString::fromLatin1(bytes.toBase64())}};
}

// The notices the state asked the notice bar to show.
inline QStringList noticeTexts(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts << call.first().toString();
    return texts;
}

} // namespace yvn::test
