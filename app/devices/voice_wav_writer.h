#pragma once

#include "devices/voice_sample_converter.h"

#include <QFile>
#include <QIODevice>

namespace yvn {

// The device a microphone writes into: converts what arrives to the voice format and appends
// it to a WAV file whose header gets its sizes when the recording ends.
class VoiceWavWriter : public QIODevice {
public:
    explicit VoiceWavWriter(const QAudioFormat& input);

    bool create(const QString& path);
    // Completes the header and closes the file.
    void finish();
    void discard();
    QString path() const { return m_file.fileName(); }
    qint64 dataBytes() const { return m_dataBytes; }
    // What the microphone delivered, in its own format.
    qint64 inputBytes() const { return m_inputBytes; }
    bool writeFailed() const { return m_writeFailed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 bytes) override;

private:
    VoiceSampleConverter m_converter;
    QFile m_file;
    qint64 m_dataBytes = 0;
    qint64 m_inputBytes = 0;
    bool m_writeFailed = false;
};

} // namespace yvn
