// Chat attachments: POST /conversations/<id>/attachments stores a picture, voice recording
// or file sent as base64 and posts it as a message; GET /attachments/<id> hands it back to
// the people of that conversation.

#include "endpoints.h"

#include "chat_store.h"
#include "file_names.h"
#include "media_checks.h"
#include "router.h"
#include "server_context.h"

#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Takes chat attachments as base64 inside JSON and returns them in the same form. An upload passes
// the conversation and block checks, then those on kind, name, encoding, size and format; after
// that the row is inserted and its id handed to postMessage, which ties it to the chat. A download
// finds the row first and then asks whether the caller can see its conversation, so access follows
// the conversation and not the uploader.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
// 8 MiB in base64 plus the JSON around it; only this route takes such bodies.
constexpr qint64 kUploadBodyCap = 12 * 1024 * 1024;

// The number is part of the text, so it has to change together with kMaxFileBytes.
QString tooLargeText() {
    return QStringLiteral("单个文件不能超过8MB");
}

// Whatever is neither image nor voice gets the file text; uploadAttachment has limited the kind to
// three values before calling this.
QString previewText(const QString& kind) {
    if (kind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (kind == QLatin1String("voice"))
        return QStringLiteral("[语音]");
    return QStringLiteral("[文件]");
}

Reply uploadAttachment(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const ConversationRow conversation = requireConversation(
        context, caller, request.idParam(QStringLiteral("id"), QStringLiteral("会话不存在。")));
    if (conversationBlocked(context, conversation))
        refuse::forbidden(blockedSendingText());
    const QJsonObject body = request.jsonObject();
    const QString kind = textField(body, QStringLiteral("kind"), QStringLiteral("附件类型"));
    if (kind != QLatin1String("image") && kind != QLatin1String("file") &&
        kind != QLatin1String("voice"))
        refuse::badRequest(QStringLiteral("附件类型无效。"));
    const QString filename =
        safeFileName(textField(body, QStringLiteral("filename"), QStringLiteral("文件名")));
    const QJsonValue encodedValue = body.value(QStringLiteral("content_base64"));
    if (!encodedValue.isString())
        refuse::badRequest(QStringLiteral("文件内容无效。"));
    // The length is tested before decoding to spare the work on oversized input: (8388608 + 2) / 3
    // * 4 gives 11184812 characters. That many can still decode to 8388609 bytes, one too many, so
    // the exact size is tested again on the decoded content.
    const QByteArray encoded = encodedValue.toString().toLatin1();
    // Four base64 characters per three bytes: anything longer cannot fit the limit.
    if (encoded.size() > (kMaxFileBytes + 2) / 3 * 4)
        throw ApiError(413, tooLargeText());
    // With this option a foreign character makes the result false; by default the decoder would
    // skip it and return altered bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The remainder test demands complete groups of four: "QQ" is refused, while "QQ==" decodes to
    // one byte.
    if (!decoded || encoded.size() % 4 != 0)
        refuse::badRequest(QStringLiteral("文件内容不是有效的 base64 编码。"));
    const QByteArray content = *decoded;
    if (content.isEmpty())
        refuse::badRequest(QStringLiteral("文件内容为空。"));
    if (content.size() > kMaxFileBytes)
        throw ApiError(413, tooLargeText());

    // Stays empty for images and files; only a voice recording fills it.
    std::optional<qint64> duration;
    if (kind == QLatin1String("image") && !looksLikePngOrJpeg(content))
        refuse::badRequest(QStringLiteral("图片仅支持 PNG 或 JPEG 格式。"));
    if (kind == QLatin1String("voice")) {
        // One call answers two questions: an empty result means the format is not accepted,
        // otherwise it is the length to store.
        duration = wavDurationSeconds(content);
        if (!duration)
            refuse::badRequest(QStringLiteral("语音仅支持 PCM WAV 格式。"));
    }

    // The attachment has to be stored before the message, because postMessage needs its id. The
    // size column holds the decoded byte count, not the length of the base64 text.
    const qint64 attachmentId = context.db.insert(
        QStringLiteral("INSERT INTO attachments(conversation_id, uploader_id, kind, filename, size,"
                       " duration_seconds, content, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
        {conversation.id, caller.userId, kind, filename, qint64(content.size()),
         Database::nullable(duration), content, context.now()});
    return Reply(postMessage(context, caller, conversation, previewText(kind), attachmentId), 201);
}

Reply downloadAttachment(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const QString missing = QStringLiteral("附件不存在或无权查看。");
    const qint64 id = request.idParam(QStringLiteral("id"), missing);
    // The values are read by position below, so the column order here and the indexes 0 to 5 have
    // to change together.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT conversation_id, kind, filename, size, duration_seconds, content"
                       " FROM attachments WHERE id = ?"),
        {id});
    // The row must be reached with next() before its conversation id can be read. A missing
    // attachment and one in a conversation the caller cannot see get the same text, so the answer
    // does not reveal which ids exist.
    if (!query.next() || !visibleConversation(context, caller, query.value(0).toLongLong()))
        refuse::notFound(missing);
    return Reply(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), query.value(1).toString()},
        {QStringLiteral("filename"), query.value(2).toString()},
        {QStringLiteral("size"), query.value(3).toLongLong()},
        {QStringLiteral("duration_seconds"),
         query.value(4).isNull() ? QJsonValue() : QJsonValue(query.value(4).toLongLong())},
        {QStringLiteral("content_base64"),
         QString::fromLatin1(query.value(5).toByteArray().toBase64())},
    });
}

} // namespace

void registerAttachmentRoutes(Router& router, ServerContext&) {
    // The cap is 12582912 bytes. The longest accepted base64 text takes 11184812 of them, which
    // leaves 1398100 for the file name and the rest of the JSON.
    router.post(QStringLiteral("/conversations/{id}/attachments"),
                RouteOptions::loggedIn().withBodyLimit(kUploadBodyCap), uploadAttachment);
    router.get(QStringLiteral("/attachments/{id}"), RouteOptions::loggedIn(), downloadAttachment);
}

} // namespace yvn::dev
