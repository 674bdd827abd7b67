// Sending pictures, files and voice recordings into the open conversation.
#include "base/request_errors.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

#include <QFileInfo>
#include <QImage>

namespace yvn {

QCoro::Task<> HomePageState::_pickChatAttachment(bool picture) {
    if (!_activeConversation || _sendingAttachment)
        co_return;
    auto alive = _alive();
    const int generation = _sessionGeneration;
    const qint64 conversationId = _activeConversation->value(QStringLiteral("id")).toInteger();
    std::shared_ptr<FileDialogs> dialogs = Platform::instance().fileDialogs;
    if (!dialogs)
        Platform::instance().dialogs(); // fails with the "not available" message
    const QString title = picture ? QStringLiteral("发送图片") : QStringLiteral("发送文件");
    const QStringList filters = {
        picture ? QStringLiteral("图片 (*.png *.jpg *.jpeg)")
                : QStringLiteral("聊天文件 (*.png *.jpg *.jpeg *.pdf *.txt *.docx *.xlsx *.wav)")};
    QCoro::Task<std::optional<QString>> asked = dialogs->openFile(title, filters);
    const std::optional<QString> file = co_await std::move(asked);
    if (!file || !alive || _sessionGeneration != generation)
        co_return;
    // A picture chosen through "发送文件" goes as a file and shows as a file row.
    QCoro::Task<> sending = _sendChatFile(
        conversationId, *file, picture ? QStringLiteral("image") : QStringLiteral("file"));
    co_await std::move(sending);
}

QCoro::Task<> HomePageState::_sendChatFile(qint64 conversationId, QString file, QString kind) {
    if (_sendingAttachment)
        co_return;
    auto alive = _alive();
    _update([this] { _sendingAttachment = true; });
    try {
        const QString path = QStringLiteral("/conversations/%1/attachments").arg(conversationId);
        QCoro::Task<QJsonObject> upload = _uploadFile(path, file, kind);
        const QJsonObject message = co_await std::move(upload);
        // Appended once: the poll, "sync" and the push de-duplicate by id. The answer does not
        // move the catch-up cursor, so nothing sent meanwhile by the peer is skipped.
        if (alive && _activeConversation &&
            _activeConversation->value(QStringLiteral("id")).toInteger() == conversationId)
            _appendMessages({message}, false);
        if (alive) {
            QCoro::Task<> conversations = _loadConversations();
            co_await std::move(conversations);
        }
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
    if (alive)
        _update([this] { _sendingAttachment = false; });
}

QCoro::Task<> HomePageState::_sendChatFiles(QStringList files) {
    if (!_activeConversation || _sendingAttachment)
        co_return;
    auto alive = _alive();
    const int generation = _sessionGeneration;
    const qint64 conversationId = _activeConversation->value(QStringLiteral("id")).toInteger();
    static const QStringList pictures = {QStringLiteral("png"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
    for (const QString& file : std::as_const(files)) {
        // One after the other, into the conversation they were dropped on.
        if (!alive || _sessionGeneration != generation || !_activeConversation ||
            _activeConversation->value(QStringLiteral("id")).toInteger() != conversationId)
            co_return;
        const QString kind = pictures.contains(QFileInfo(file).suffix().toLower())
                                 ? QStringLiteral("image")
                                 : QStringLiteral("file");
        QCoro::Task<> sending = _sendChatFile(conversationId, file, kind);
        co_await std::move(sending);
    }
}

QCoro::Task<> HomePageState::_pasteChatPicture(QImage picture) {
    if (!_activeConversation || _sendingAttachment || picture.isNull())
        co_return;
    auto alive = _alive();
    const int generation = _sessionGeneration;
    const qint64 conversationId = _activeConversation->value(QStringLiteral("id")).toInteger();
    QCoro::Task<QString> media = _temporaryMedia();
    const QString folder = co_await std::move(media);
    if (!alive || _sessionGeneration != generation)
        co_return;
    // A pasted picture has no file: it becomes one in the session's temporary folder, which
    // logout removes.
    const QString path = folder + QStringLiteral("/粘贴图片-") + QString::number(_nowMicros()) +
                         QStringLiteral(".png");
    if (!picture.save(path, "PNG"))
        throw PlainError(QStringLiteral("图片保存失败，请重试。"));
    QCoro::Task<> sending = _sendChatFile(conversationId, path, QStringLiteral("image"));
    co_await std::move(sending);
}

} // namespace yvn
