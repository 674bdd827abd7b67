// Sending, quick replies and the moderation of messages in the open conversation.
#include "chat/chat_rules.h"
#include "chat/choice_dialog.h"
#include "state/home_page_state.h"

#include <QSet>

namespace yvn {

namespace {

qint64 idOf(const QJsonObject& record) {
    return record.value(QStringLiteral("id")).toInteger();
}

} // namespace

bool HomePageState::_isOwnMessage(const QJsonObject& message) const {
    return isOwnMessage(_user, message);
}

void HomePageState::_appendMessages(const JsonList& received, bool advancesCursor) {
    const JsonList fresh =
        takeNewMessages(_messages, _messageIds, _messagesCursor, received, advancesCursor);
    if (fresh.isEmpty())
        return;
    // The server numbers messages in the order they were written. One that comes late (the
    // peer wrote it while the channel was down, before the user's own reply) takes its place
    // by number, so the conversation reads as it will when opened again.
    _update([&] {
        for (const QJsonObject& message : std::as_const(fresh)) {
            const qint64 id = idOf(message);
            qsizetype at = _messages.size();
            while (at > 0 && idOf(_messages.at(at - 1)) > id)
                --at;
            _messages.insert(at, message);
        }
    });
    for (const QJsonObject& message : std::as_const(fresh)) {
        if (!_isOwnMessage(message))
            emit peerMessageArrived(message);
    }
}

QCoro::Task<> HomePageState::_sendMessage() {
    if (!_activeConversation)
        co_return;
    const QString text = _message->text().trimmed();
    if (text.isEmpty())
        co_return;
    auto alive = _alive();
    const qint64 conversationId = idOf(*_activeConversation);
    try {
        RequestOptions options;
        options.method = QStringLiteral("POST");
        options.body = QJsonObject{{QStringLiteral("body"), text}};
        const QString path = QStringLiteral("/conversations/%1/messages").arg(conversationId);
        const QJsonValue answer = co_await _request(path, options);
        if (!alive)
            co_return;
        if (_activeConversation && idOf(*_activeConversation) == conversationId) {
            // Text typed while the send ran stays.
            if (_message->text().trimmed() == text)
                _message->clear();
            if (answer.isObject())
                _appendMessages({answer.toObject()}, false);
        }
        co_await _loadConversations();
    } catch (...) {
        // The text stays in the composer, so the user can press send again.
        if (alive)
            _showError(std::current_exception());
    }
}

QCoro::Task<> HomePageState::_chooseQuickReply() {
    auto alive = _alive();
    QList<ChoiceOption> options;
    for (const QString& phrase : quickReplies(_user))
        options.append({phrase, phrase});
    const std::optional<QString> phrase =
        co_await chooseOne(_dialogHost(), QStringLiteral("快捷回复"), options,
                           QStringLiteral("选择后可编辑，再点击发送"));
    if (!alive || !phrase)
        co_return;
    _message->setText(*phrase);
}

QCoro::Task<> HomePageState::_moderateMessage(QJsonObject message, QString action) {
    auto alive = _alive();
    try {
        if (action == QLatin1String("hide")) {
            const qint64 id = idOf(message);
            RequestOptions options;
            options.method = QStringLiteral("DELETE");
            const QString path = QStringLiteral("/messages/%1").arg(id);
            co_await _request(path, options);
            if (!alive)
                co_return;
            _update([&] {
                _messages.removeIf([id](const QJsonObject& entry) { return idOf(entry) == id; });
                _messageIds.remove(id);
            });
        } else if (action == QLatin1String("report")) {
            QList<ChoiceOption> reasons;
            for (const QString& code : reportReasons())
                reasons.append({code, code});
            const std::optional<QString> code =
                co_await chooseOne(_dialogHost(), QStringLiteral("举报消息"), reasons);
            if (!alive || !code)
                co_return;
            RequestOptions options;
            options.method = QStringLiteral("POST");
            options.body = QJsonObject{
                {QStringLiteral("message_id"), message.value("id")},
                {QStringLiteral("reason_code"), *code},
                {QStringLiteral("description"), QStringLiteral("客户端提交的消息举报")}};
            co_await _request(QStringLiteral("/reports"), options);
            if (!alive)
                co_return;
            _showNotice(QStringLiteral("举报已提交，等待运营人员查看"));
        } else if (action == QLatin1String("block")) {
            const QJsonValue peer = _activeConversation
                                        ? _activeConversation->value(QStringLiteral("peer_user_id"))
                                        : QJsonValue();
            if (peer.isUndefined() || peer.isNull()) {
                _showNotice(QStringLiteral("会话对象信息缺失，请刷新会话列表"));
                co_return;
            }
            RequestOptions options;
            options.method = QStringLiteral("POST");
            options.body = QJsonObject{{QStringLiteral("blocked_user_id"), peer}};
            co_await _request(QStringLiteral("/blocks"), options);
            if (!alive)
                co_return;
            _showNotice(QStringLiteral("已屏蔽该用户，无法继续发送消息"));
        }
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

} // namespace yvn
