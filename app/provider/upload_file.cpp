// The upload of one local file as a base64 JSON body, shared by the chat attachments and the
// qualification documents.
#include "base/request_errors.h"
#include "state/encoded_post.h"
#include "state/home_page_state.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace yvn {

namespace {

constexpr qint64 kMaxUploadBytes = 8388608;
// A multiple of three, so that every piece but the last encodes without "=" fill and the
// pieces join into one valid base64 text.
constexpr qint64 kPieceBytes = 3 * 64 * 1024;
// A few MB travel much longer than a small call; the answer of an upload the server has
// already stored should not be given up as a time-out (a resend would store it twice).
constexpr int kUploadLimitFactor = 6;

QString tooLargeText() {
    return QStringLiteral("单个文件不能超过8MB");
}

// A JSON string literal for `text`, quotes included.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QCoro::Task<QJsonObject> HomePageState::_uploadFile(QString path, QString file, QString kind) {
    auto alive = _alive();
    const int generation = _sessionGeneration;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw PlainError(QStringLiteral("无法读取文件：%1").arg(input.errorString()));
    const qint64 reported = input.size();
    if (reported > kMaxUploadBytes)
        throw PlainError(tooLargeText());

    // The body is written as it is read: the JSON text around the base64, never a document
    // holding several MB of text that would be copied again on encoding.
    QByteArray body = "{\"filename\":" + jsonString(QFileInfo(file).fileName()) +
                      ",\"kind\":" + jsonString(kind) + ",\"content_base64\":\"";
    body.reserve(body.size() + (reported + 2) / 3 * 4 + 2);
    qint64 read = 0;
    QByteArray carry; // bytes of an unfinished group of three, when a read came up short
    for (;;) {
        const QByteArray piece = input.read(kPieceBytes);
        if (piece.isEmpty()) {
            if (input.error() != QFileDevice::NoError)
                throw PlainError(QStringLiteral("无法读取文件：%1").arg(input.errorString()));
            break;
        }
        // The limit holds for what is really read: the file may have grown since its size
        // was looked at.
        read += piece.size();
        if (read > kMaxUploadBytes)
            throw PlainError(tooLargeText());
        const QByteArray data = carry.isEmpty() ? piece : carry + piece;
        const qsizetype whole = data.size() / 3 * 3;
        body += data.first(whole).toBase64();
        carry = data.sliced(whole);
        // Let the window breathe between pieces.
        QCoro::Task<> breath = _delay(std::chrono::milliseconds(0));
        co_await std::move(breath);
        if (!alive)
            throw SupersededRequest();
    }
    body += carry.toBase64() + "\"}";
    if (!alive || _sessionGeneration != generation)
        throw SupersededRequest();

    QCoro::Task<QJsonValue> call =
        postEncoded(*this, path, std::move(body), _requestLimits.total * kUploadLimitFactor);
    const QJsonValue answer = co_await std::move(call);
    if (!answer.isObject())
        throw FormatError(QStringLiteral("服务端返回的内容格式不正确"));
    co_return answer.toObject();
}

} // namespace yvn
