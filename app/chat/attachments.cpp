// Chat attachments on this computer: downloads shared through a small cache, saving to a
// chosen place, and playing voice messages from the session's temporary folder.
#include "base/request_errors.h"
#include "chat/attachment_rules.h"
#include "chat/pending_attachment_download.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

quint64 nextCacheOrder() {
    static quint64 order = 0;
    return ++order;
}

QCoro::Task<> fetchAttachment(QPointer<HomePageState> state, QString id,
                              std::shared_ptr<PendingAttachmentDownload> entry) {
    try {
        if (!state)
            throw SupersededRequest();
        QCoro::Task<QJsonValue> call = state->_request(QStringLiteral("/attachments/") + id);
        const QJsonValue answer = co_await std::move(call);
        if (!answer.isObject())
            throw FormatError(QStringLiteral("附件内容格式不正确"));
        entry->succeed(answer.toObject());
    } catch (...) {
        // A failure is not kept: the next use asks again.
        if (state && state->_attachmentCache.value(id) == entry)
            state->_attachmentCache.remove(id);
        entry->fail(std::current_exception());
    }
}

QByteArray decodedContent(const QJsonObject& content) {
    const QJsonValue encoded = content.value(QStringLiteral("content_base64"));
    const auto bytes = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!encoded.isString() || !bytes)
        throw FormatError(QStringLiteral("附件内容格式不正确"));
    return *bytes;
}

// Nothing replaces the file at `path` unless every byte reached the disk; otherwise the
// temporary copy is removed. The system's reason follows a Chinese one the user can act on.
void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PlainError(
            QStringLiteral("无法保存文件：该位置不可写入（%1）").arg(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw PlainError(QStringLiteral("文件写入失败，请检查磁盘空间或文件夹的写入权限（%1）")
                             .arg(file.errorString()));
}

// A new folder "yvn-chat-…" directly in the system's temporary directory, kept until logout
// or disposal remove it.
QString newTemporaryMediaFolder() {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/yvn-chat-XXXXXX"));
    if (!folder.isValid())
        throw PlainError(QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
    folder.setAutoRemove(false);
    return folder.path();
}

} // namespace

QCoro::Task<QJsonObject> HomePageState::_loadAttachment(QString id) {
    // The id becomes part of a request path: a server's text is never allowed to change it.
    if (!isPlainAttachmentId(id))
        throw PlainError(QStringLiteral("附件编号无效"));
    if (!_attachmentCache.contains(id) && _attachmentCache.size() >= kAttachmentCacheSize) {
        auto oldest = _attachmentCache.begin();
        for (auto it = _attachmentCache.begin(); it != _attachmentCache.end(); ++it) {
            if (it.value()->order < oldest.value()->order)
                oldest = it;
        }
        _attachmentCache.erase(oldest);
    }
    std::shared_ptr<PendingAttachmentDownload> entry = _attachmentCache.value(id);
    if (!entry) {
        entry = std::make_shared<PendingAttachmentDownload>();
        entry->order = nextCacheOrder();
        _attachmentCache.insert(id, entry);
        _startQuietly(fetchAttachment(_alive(), id, entry));
    }
    if (!entry->done)
        co_await qCoro(entry.get(), &PendingAttachmentDownload::settled);
    if (entry->error)
        std::rethrow_exception(entry->error);
    // A copy: GCC 12 moves from the operand of co_return, which would empty the cached entry.
    const QJsonObject content = entry->content;
    co_return content;
}

QCoro::Task<> HomePageState::_saveAttachment(QJsonObject attachment) {
    auto alive = _alive();
    try {
        const QString id = attachmentIdText(attachment.value(QStringLiteral("id")));
        const QJsonValue name = attachment.value(QStringLiteral("filename"));
        const QString proposed =
            safeAttachmentFileName(name.isString() ? name.toString() : QString());
        std::shared_ptr<FileDialogs> dialogs = Platform::instance().fileDialogs;
        if (!dialogs)
            Platform::instance().dialogs(); // fails with the "not available" message
        QCoro::Task<std::optional<QString>> asked =
            dialogs->saveFile(QStringLiteral("保存附件"), proposed);
        const std::optional<QString> target = co_await std::move(asked);
        if (!alive || !target || target->isEmpty())
            co_return;
        QCoro::Task<QJsonObject> load = _loadAttachment(id);
        const QJsonObject content = co_await std::move(load);
        writeWhole(*target, decodedContent(content));
        if (alive)
            _showNotice(QStringLiteral("文件已保存"));
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

QCoro::Task<QString> HomePageState::_temporaryMedia() {
    if (!_temporaryMediaDir)
        _temporaryMediaDir = newTemporaryMediaFolder();
    // A copy: GCC 12 moves from the operand of co_return even when it names a member.
    const QString folder = *_temporaryMediaDir;
    co_return folder;
}

QCoro::Task<> HomePageState::_playVoice(QJsonObject attachment) {
    auto alive = _alive();
    const int generation = _sessionGeneration;
    try {
        const QString id = attachmentIdText(attachment.value(QStringLiteral("id")));
        // The id names the local copy: anything but a plain number is refused.
        if (!isPlainAttachmentId(id))
            throw PlainError(QStringLiteral("附件编号无效"));
        QCoro::Task<QJsonObject> load = _loadAttachment(id);
        const QJsonObject content = co_await std::move(load);
        if (!alive)
            co_return;
        QCoro::Task<QString> media = _temporaryMedia();
        const QString folder = co_await std::move(media);
        if (!alive)
            co_return;
        const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".wav");
        writeWhole(path, decodedContent(content));
        if (_sessionGeneration != generation)
            co_return;
        if (!_player)
            _player = Platform::instance().createAudioPlayer();
        _player->stop();
        QCoro::Task<> playing = _player->play(path);
        co_await std::move(playing);
    } catch (...) {
        if (alive && _sessionGeneration == generation)
            _showError(std::current_exception());
    }
}

} // namespace yvn
