/*
 * Builds the test data and the fixture for tests that load, save, play and send chat attachments.
 * A test calls open() first, registers bytes with serve(), then starts a coroutine and waits for
 * it with finish(). The fixture and the platform share one dialogs object, so what a test sets
 * there decides the answer the state gets.
 */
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
    // The offsets hold just for a 44 byte header with "data" at 36, so a file with further chunks
    // before it comes back invalid and zeroed.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        bytes.mid(36, 4) != "data")
        return info;
    const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
    info.format = qFromLittleEndian<quint16>(h + 20);
    info.channels = qFromLittleEndian<quint16>(h + 22);
    info.rate = qFromLittleEndian<quint32>(h + 24);
    info.bits = qFromLittleEndian<quint16>(h + 34);
    info.dataBytes = qFromLittleEndian<quint32>(h + 40);
    // A file of 32044 bytes must declare 32000, so a header not updated after recording is caught.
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

// A logged-in customer with conversation 7 open, attachments served on request and file
// dialogs that answer as the test scripts them.
struct AttachmentFixture : StateFixture {
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();

    AttachmentFixture() { Platform::instance().fileDialogs = dialogs; }

    bool open() {
        backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        return openConversation7(*this, chatMessages({1}));
    }
    void serve(int id, const QByteArray& bytes) {
        backend.on("GET", QStringLiteral("/api/attachments/%1").arg(id),
                   Reply::json(attachmentContent(bytes)));
    }
    int downloads(int id) const {
        return backend.countOf(QStringLiteral("/api/attachments/%1").arg(id));
    }
    std::shared_ptr<Run> load(int id) {
        // State and key are parameters, not captures: they live in the coroutine frame, while the
        // lambda object is gone after this statement.
        return start([](HomePageState* s, QString key) -> QCoro::Task<> {
            co_await s->_loadAttachment(key);
        }(state.get(), QString::number(id)));
    }
    // True means the run ended within 10 seconds, not that it succeeded; a test that cares also
    // checks run->error.
    bool finish(const std::shared_ptr<Run>& run) {
        return QTest::qWaitFor([&] { return run->done; }, 10000);
    }
};

} // namespace yvn::test
