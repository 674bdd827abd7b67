// Sending, quick replies and the moderation of messages in the open conversation.
#include "base/request_errors.h"
#include "chat/chat_rules.h"
#include "chat/chat_session.h"
#include "chat/choice_dialog.h"
#include "platform/platform.h"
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

qint64 HomePageState::_messagesAfter() const {
    return _session->part<ChatSession>().messagesCursor;
}

void HomePageState::_appendMessages(const JsonList& received, bool advancesCursor) {
    ChatSession& chat = _session->part<ChatSession>();
    const JsonList fresh =
        takeNewMessages(_messages, chat.messageIds, chat.messagesCursor, received, advancesCursor);
    // Messages held already may come back with a newer delivery label (the poll asks from
    // before the own messages not read yet); their rows change in place.
    JsonList updated = _messages;
    const bool relabelled = refreshDeliveryStatus(updated, received);
    // A pending text the server stored (its answer was lost, or the push came first) is
    // shown once, as the stored message.
    QSet<QString> stored;
    for (const QJsonObject& message : std::as_const(fresh)) {
        if (_isOwnMessage(message))
            stored.insert(message.value(QStringLiteral("client_message_id")).toString());
    }
    stored.remove(QString());
    if (fresh.isEmpty() && !relabelled)
        return;
    // The server numbers messages in the order they were written. One that comes late (the
    // peer wrote it while the channel was down, before the user's own reply) takes its place
    // by number, so the conversation reads as it will when opened again.
    _update([&] {
        if (relabelled)
            _messages = std::move(updated);
        for (const QJsonObject& message : std::as_const(fresh)) {
            const qint64 id = idOf(message);
            qsizetype at = _messages.size();
            while (at > 0 && idOf(_messages.at(at - 1)) > id)
                --at;
            _messages.insert(at, message);
        }
        if (!stored.isEmpty())
            _pendingMessages.removeIf(
                [&](const PendingMessage& pending) { return stored.contains(pending.clientId); });
    });
    for (const QJsonObject& message : std::as_const(fresh)) {
        if (!_isOwnMessage(message))
            emit peerMessageArrived(message);
    }
}

void HomePageState::_applyReceipt(qint64 conversationId, qint64 deliveredUpTo, qint64 readUpTo) {
    if (!_activeConversation || idOf(*_activeConversation) != conversationId)
        return;
    JsonList updated = _messages;
    if (applyReceipt(updated, _user, deliveredUpTo, readUpTo))
        _update([&] { _messages = std::move(updated); });
}

qint64 HomePageState::_messagesPollAfter() const {
    return statusRefreshAfter(_messages, _user, _session->part<ChatSession>().messagesCursor);
}

JsonList HomePageState::_pendingBubbles(qint64 conversationId) const {
    JsonList bubbles;
    for (const PendingMessage& pending : _pendingMessages) {
        if (pending.conversationId != conversationId)
            continue;
        bubbles.append(
            QJsonObject{{QStringLiteral("client_message_id"), pending.clientId},
                        {QStringLiteral("conversation_id"), pending.conversationId},
                        {QStringLiteral("sender_id"),
                         _user ? _user->value(QStringLiteral("id")) : QJsonValue()},
                        {QStringLiteral("body"), pending.body},
                        {QStringLiteral("pending"),
                         pending.failed ? QStringLiteral("failed") : QStringLiteral("sending")}});
    }
    return bubbles;
}

QCoro::Task<> HomePageState::_sendMessage() {
    if (!_activeConversation)
        co_return;
    const QString text = _message->text().trimmed();
    if (text.isEmpty())
        co_return;
    PendingMessage pending;
    pending.clientId = clientMessageId(Platform::instance().secureRandom().bytes(16));
    pending.conversationId = idOf(*_activeConversation);
    pending.body = text;
    // The text moves from the composer into a pending bubble, which stays until the server
    // has stored it or the user deletes it.
    _update([&] {
        _pendingMessages.append(pending);
        _message->clear();
    });
    co_await _sendPendingMessages();
}

void HomePageState::_retryPendingMessages() {
    if (_sendingPending || _pendingMessages.isEmpty())
        return;
    _startQuietly(_sendPendingMessages());
}

void HomePageState::_deletePendingMessage(const QString& clientId) {
    _update([&] {
        // The one on its way stays: its request may already have been stored.
        _pendingMessages.removeIf([&](const PendingMessage& pending) {
            return pending.clientId == clientId && (pending.failed || !_sendingPending);
        });
    });
}

QCoro::Task<> HomePageState::_sendPendingMessages() {
    if (_sendingPending || !_token)
        co_return;
    auto alive = _alive();
    const int generation = _sessionGeneration;
    // Logout clears the flag with the list; a sender of an ended session leaves it alone.
    const auto current = [&] { return alive && _sessionGeneration == generation; };
    _sendingPending = true;
    _update([&] {
        for (PendingMessage& pending : _pendingMessages)
            pending.failed = false;
    });
    bool sentAny = false;
    while (!_pendingMessages.isEmpty()) {
        const PendingMessage next = _pendingMessages.first();
        const auto isNext = [&](const PendingMessage& entry) {
            return entry.clientId == next.clientId;
        };
        QJsonValue answer;
        std::exception_ptr failure;
        try {
            const RequestOptions options = RequestOptions::post(
                QJsonObject{{QStringLiteral("body"), next.body},
                            {QStringLiteral("client_message_id"), next.clientId}});
            const QString path =
                QStringLiteral("/conversations/%1/messages").arg(next.conversationId);
            answer = co_await _request(path, options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!current())
            co_return;
        if (!failure) {
            sentAny = true;
            _update([&] { _pendingMessages.removeIf(isNext); });
            if (answer.isObject() && _activeConversation &&
                idOf(*_activeConversation) == next.conversationId)
                _appendMessages({answer.toObject()}, false);
            continue;
        }
        const int status = httpStatusOf(failure);
        if (status >= 400 && status < 500 && status != 401) {
            // Refused: sending again would be refused again. The text goes back to the
            // composer, before anything typed since; when the user has left its conversation,
            // it waits there until the conversation is opened again.
            _update([&] {
                _pendingMessages.removeIf(isNext);
                if (_activeConversation && idOf(*_activeConversation) == next.conversationId) {
                    _message->setText(withReturnedText(next.body, _message->text()));
                } else {
                    QString& kept =
                        _session->part<ChatSession>().returnedTexts[next.conversationId];
                    kept = kept.isEmpty() ? next.body : kept + QLatin1Char('\n') + next.body;
                }
            });
            _showError(failure);
            continue;
        }
        // Unreachable, an answer lost on the way or a server fault: everything waits, in
        // order, for the backend to answer again (poll, realtime) or for the user's retry. The
        // bubble tells of a network failure; anything else (an expired login, an answer that
        // cannot be read) is also said in the server's or the program's words.
        _update([&] {
            for (PendingMessage& pending : _pendingMessages)
                pending.failed = true;
        });
        if (!isNetworkFailure(failure) && !isSuperseded(failure))
            _showError(failure);
        break;
    }
    _sendingPending = false;
    if (!sentAny)
        co_return;
    try {
        co_await _loadConversations();
    } catch (...) {
        // The conversation list catches up with the next poll.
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
        const QString pendingId = message.value(QStringLiteral("client_message_id")).toString();
        if (message.contains(QStringLiteral("pending"))) {
            // A bubble the server does not hold yet: sent again or dropped, here only.
            if (action == QLatin1String("retry"))
                _retryPendingMessages();
            else if (action == QLatin1String("delete"))
                _deletePendingMessage(pendingId);
            co_return;
        }
        if (action == QLatin1String("hide")) {
            const qint64 id = idOf(message);
            const RequestOptions options = RequestOptions::remove();
            const QString path = QStringLiteral("/messages/%1").arg(id);
            co_await _request(path, options);
            if (!alive)
                co_return;
            _update([&] {
                _messages.removeIf([id](const QJsonObject& entry) { return idOf(entry) == id; });
                _session->part<ChatSession>().messageIds.remove(id);
            });
        } else if (action == QLatin1String("report")) {
            QList<ChoiceOption> reasons;
            for (const QString& code : reportReasons())
                reasons.append({code, code});
            const std::optional<QString> code =
                co_await chooseOne(_dialogHost(), QStringLiteral("举报消息"), reasons);
            if (!alive || !code)
                co_return;
            const RequestOptions options = RequestOptions::post(QJsonObject{
                {QStringLiteral("message_id"), message.value("id")},
                {QStringLiteral("reason_code"), *code},
                {QStringLiteral("description"), QStringLiteral("客户端提交的消息举报")}});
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
            const RequestOptions options =
                RequestOptions::post(QJsonObject{{QStringLiteral("blocked_user_id"), peer}});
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
