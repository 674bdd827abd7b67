// The conversion of what a microphone delivers into 16 kHz mono 16-bit samples.
#include "devices/voice_sample_converter.h"

#include <QtEndian>
#include <QtTest>
#include <cmath>

using namespace yvn;

namespace {

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sample) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sample);
    return format;
}

// One sample at full-scale fraction `level` (-1..1) in the given sample format.
QByteArray sampleBytes(QAudioFormat::SampleFormat sample, double level) {
    QByteArray bytes;
    switch (sample) {
    case QAudioFormat::UInt8:
        bytes.append(char(std::lround(128 + level * 127)));
        break;
    case QAudioFormat::Int16: {
        char at[2];
        qToLittleEndian(qint16(std::lround(level * 32767)), at);
        bytes.append(at, 2);
        break;
    }
    case QAudioFormat::Int32: {
        char at[4];
        qToLittleEndian(qint32(std::lround(level * 2147483647.0)), at);
        bytes.append(at, 4);
        break;
    }
    default: {
        char at[4];
        qToLittleEndian(float(level), at);
        bytes.append(at, 4);
        break;
    }
    }
    return bytes;
}

// `seconds` of a tone of `hz` whose channels carry `left` and, on the others, `right`
// times the wave (so opposite channels cancel and equal ones keep their level).
QByteArray tone(const QAudioFormat& format, double seconds, double hz, double left, double right) {
    QByteArray bytes;
    const int frames = int(std::lround(seconds * format.sampleRate()));
    for (int i = 0; i < frames; ++i) {
        const double wave = std::sin(2 * M_PI * hz * i / format.sampleRate());
        for (int channel = 0; channel < format.channelCount(); ++channel)
            bytes += sampleBytes(format.sampleFormat(), wave * (channel == 0 ? left : right));
    }
    return bytes;
}

QVector<qint16> samplesOf(const QByteArray& bytes) {
    QVector<qint16> samples;
    for (int at = 0; at + 1 < bytes.size(); at += 2)
        samples.append(qFromLittleEndian<qint16>(bytes.constData() + at));
    return samples;
}

double rms(const QVector<qint16>& samples) {
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? 0 : std::sqrt(sum / samples.size()) / 32768.0;
}

// Sign changes per second: twice the frequency of a clean tone.
double crossingsPerSecond(const QVector<qint16>& samples) {
    int crossings = 0;
    for (int i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings * double(VoiceSampleConverter::kRate) / samples.size();
}

} // namespace

class VoiceSampleConverterTest : public QObject {
    Q_OBJECT
private slots:
    void convertsWhatTheDeviceGives_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QAudioFormat::SampleFormat>("sample");
        QTest::newRow("48 kHz stereo 16-bit") << 48000 << 2 << QAudioFormat::Int16;
        QTest::newRow("44.1 kHz mono float") << 44100 << 1 << QAudioFormat::Float;
        QTest::newRow("48 kHz 6 channels 32-bit") << 48000 << 6 << QAudioFormat::Int32;
        QTest::newRow("8 kHz mono 8-bit") << 8000 << 1 << QAudioFormat::UInt8;
        QTest::newRow("16 kHz mono 16-bit") << 16000 << 1 << QAudioFormat::Int16;
        QTest::newRow("22.05 kHz stereo float") << 22050 << 2 << QAudioFormat::Float;
    }
    void convertsWhatTheDeviceGives() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QAudioFormat::SampleFormat, sample);
        const QAudioFormat format = formatOf(rate, channels, sample);
        VoiceSampleConverter converter(format);
        QVERIFY(converter.isValid());
        // Two seconds of 300 Hz at half scale on every channel, fed in uneven chunks that
        // split frames.
        const QByteArray input = tone(format, 2.0, 300, 0.5, 0.5);
        QByteArray output;
        for (qsizetype at = 0; at < input.size(); at += 997)
            output +=
                converter.convert(input.constData() + at, qMin<qsizetype>(997, input.size() - at));
        // Two seconds at 16 kHz, 2 bytes a sample: 64,000 bytes, to one sample.
        QVERIFY2(qAbs(output.size() - 64000) <= 2, qPrintable(QString::number(output.size())));
        const QVector<qint16> samples = samplesOf(output);
        // The level and the pitch come through (a 0.5 sine has an RMS of 0.354).
        QVERIFY2(qAbs(rms(samples) - 0.354) < 0.03, qPrintable(QString::number(rms(samples))));
        QVERIFY2(qAbs(crossingsPerSecond(samples) - 600) < 12,
                 qPrintable(QString::number(crossingsPerSecond(samples))));
    }

    void averagesTheChannels() {
        const QAudioFormat format = formatOf(48000, 2, QAudioFormat::Int16);
        // Opposite channels cancel; one silent channel halves the level.
        VoiceSampleConverter cancelling(format);
        const QByteArray opposite = tone(format, 0.5, 300, 0.5, -0.5);
        QVERIFY(rms(samplesOf(cancelling.convert(opposite.constData(), opposite.size()))) < 0.001);
        VoiceSampleConverter halving(format);
        const QByteArray oneSided = tone(format, 0.5, 300, 0.5, 0);
        QVERIFY(qAbs(rms(samplesOf(halving.convert(oneSided.constData(), oneSided.size()))) -
                     0.177) < 0.02);
    }

    void keepsVoiceFormatSamplesAsTheyAre() {
        VoiceSampleConverter converter(VoiceSampleConverter::voiceFormat());
        QByteArray input;
        for (qint16 value :
             {qint16(0), qint16(1), qint16(-1), qint16(12345), qint16(-32768), qint16(32767)}) {
            char at[2];
            qToLittleEndian(value, at);
            input.append(at, 2);
        }
        QCOMPARE(converter.convert(input.constData(), input.size()), input);
    }

    void refusesFormatsItCannotRead() {
        QVERIFY(!VoiceSampleConverter(QAudioFormat()).isValid());
        QVERIFY(!VoiceSampleConverter(formatOf(48000, 0, QAudioFormat::Int16)).isValid());
        VoiceSampleConverter unknown(formatOf(48000, 2, QAudioFormat::Unknown));
        QVERIFY(unknown.convert("abcd", 4).isEmpty());
    }
};

QTEST_GUILESS_MAIN(VoiceSampleConverterTest)
#include "voice_sample_converter_test.moc"
