// The user's conversations and the ways into one.
#include "base/http_json.h"
#include "base/request_errors.h"
#include "chat/chat_rules.h"
#include "chat/chat_session.h"
#include "chat/choice_dialog.h"
#include "state/home_page_state.h"

#include <QPointer>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace yvn {

// Fetches the conversation list and replaces the held one if it differs. Errors are not caught
// here but reach the awaiting caller, such as the `catch` in `_openConversation`.
QCoro::Task<> HomePageState::_loadConversations() {
    if (!_token)
        co_return;
    auto alive = _alive();
    const int generation = _sessionGeneration;
    // Taken before the request is sent, so the newest call owns the number. If load 4 is still
    // waiting when load 5 starts, the field holds 5 and the answer to 4 is dropped, even if it
    // arrives first.
    const int sequence = ++_session->part<ChatSession>().conversationsRequestSeq;
    const QJsonValue answer = co_await _request(QStringLiteral("/conversations"));
    // Only the newest load applies: an older answer finishing last would show stale counts.
    if (!alive || _sessionGeneration != generation ||
        _session->part<ChatSession>().conversationsRequestSeq != sequence)
        co_return;
    const JsonList received = objectsOfList(answer);
    // An unchanged list (most poll passes) leaves the views alone.
    if (received != _conversations)
        _update([&] { _conversations = received; });
}

QCoro::Task<> HomePageState::_openConversation(QJsonObject conversation) {
    auto alive = _alive();
    const int generation = _sessionGeneration;
    const qint64 id = conversation.value(QStringLiteral("id")).toInteger();
    // Everything switches in one update, so no view sees the new conversation with the old
    // messages. The id set and the cursor describe `_messages` and must be reset together with it.
    _update([&] {
        _activeConversation = conversation;
        _messages = JsonList();
        ChatSession& chat = _session->part<ChatSession>();
        chat.messageIds.clear();
        chat.messagesCursor = 0;
        _navIndex = NavMessages;
        // `take` also removes the entry, so a refused text goes back into the composer once and
        // not on each opening.
        const QString returned = chat.returnedTexts.take(id);
        if (!returned.isEmpty())
            _message->setText(withReturnedText(returned, _message->text()));
    });
    // Tells whether the answer still belongs on the page: same session, and the same conversation
    // open. It reads members through `this`, so `alive` must be tested before it.
    const auto stillOpen = [this, generation, id] {
        return _sessionGeneration == generation && _activeConversation &&
               _activeConversation->value(QStringLiteral("id")).toInteger() == id;
    };
    try {
        const QString path = QStringLiteral("/conversations/%1/messages").arg(id);
        const QJsonValue answer = co_await _request(path);
        if (!alive || !stillOpen())
            co_return;
        JsonList received;
        qint64 highest = 0;
        QSet<qint64> seen;
        for (const QJsonObject& message : objectsOfList(answer)) {
            const qint64 messageId = message.value(QStringLiteral("id")).toInteger();
            // A repeated id keeps its first message. For the ids 3, 5, 5 the list gets 3 and 5,
            // `seen` holds both and `highest` ends at 5.
            if (seen.contains(messageId))
                continue;
            seen.insert(messageId);
            highest = qMax(highest, messageId);
            received.append(message);
        }
        // List, id set and cursor are set together so that they agree. The cursor may jump to the
        // highest id because this answer is the full first load; later fetches continue after it.
        _update([&] {
            _messages = received;
            ChatSession& chat = _session->part<ChatSession>();
            chat.messageIds = seen;
            chat.messagesCursor = highest;
            // What the server already stored is no longer pending.
            _pendingMessages.removeIf([&](const PendingMessage& pending) {
                // A pending message is dropped when the answer holds an own message with its
                // client id. The same id on a peer's message does not count, and pending messages
                // of other conversations stay.
                return pending.conversationId == id &&
                       std::any_of(received.begin(), received.end(), [&](const QJsonObject& m) {
                           return _isOwnMessage(m) &&
                                  m.value(QStringLiteral("client_message_id")).toString() ==
                                      pending.clientId;
                       });
            });
        });
        // Comes after the messages and the cursor are in place. There has been no suspension since
        // the last check, so `alive` and `stillOpen` still hold.
        _requestConversationSync(conversation);
        co_await _loadConversations();
        if (!alive)
            co_return;
        co_await _loadQuotes();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

// Leads to the conversation with the given user in one of two ways: staff look for an existing
// one, everyone else posts the user name and opens what the server answers.
QCoro::Task<> HomePageState::_startConversation(QString username) {
    auto alive = _alive();
    const int generation = _sessionGeneration;
    try {
        if (isStaffMember(_user)) {
            // Staff members never create conversations; they enter the ones the customer began.
            co_await _loadConversations();
            if (!alive || _sessionGeneration != generation)
                co_return;
            // The lookup needs both lists: the orders give the customer for the user name, and the
            // conversations loaded just above give the match. Without such an order it finds
            // nothing, even if a conversation exists.
            const std::optional<QJsonObject> found =
                staffConversationFor(username, _orders, _conversations);
            if (!found) {
                _showNotice(QStringLiteral("该客户还没有咨询会话，请从消息列表处理已发起的咨询。"));
                co_return;
            }
            co_await _openConversation(*found);
            co_return;
        }
        const RequestOptions options =
            RequestOptions::post(QJsonObject{{QStringLiteral("peer_username"), username}});
        const QJsonValue answer = co_await _request(QStringLiteral("/conversations"), options);
        if (!alive)
            co_return;
        // Without a conversation id there is nothing to open; a malformed answer must not
        // open conversation 0.
        const QJsonObject conversation = answer.toObject();
        // Rejects an id that is missing, a string, zero or negative. The error thrown lands in the
        // `catch` below and is shown like a failed request.
        if (!conversation.value(QStringLiteral("id")).isDouble() ||
            conversation.value(QStringLiteral("id")).toInteger() <= 0)
            throw FormatError(QStringLiteral("服务端返回的数据格式不正确。"));
        // Reloads the list first, so that a newly created conversation can already be in it when
        // its page opens.
        co_await _loadConversations();
        if (!alive || _sessionGeneration != generation)
            co_return;
        co_await _openConversation(conversation);
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

QCoro::Task<> HomePageState::_chooseProviderConversation() {
    auto alive = _alive();
    const QList<ChoiceOption> options = providerChoices(_services);
    if (options.isEmpty()) {
        _showNotice(QStringLiteral("当前没有可联系的服务方"));
        co_return;
    }
    // Closing the dialog gives no value, and then nothing is started. The wait can be long, so
    // `alive` is tested again before the state is used.
    const std::optional<QString> chosen =
        co_await chooseOne(_dialogHost(), QStringLiteral("选择服务方"), options);
    if (!alive || !chosen)
        co_return;
    co_await _startConversation(*chosen);
}

// Resetting the active conversation also makes `stillOpen` false for a first load still under way,
// so its messages are not applied after the page was left.
void HomePageState::_closeConversation() {
    // The messages stay until the next conversation is opened.
    _update([&] { _activeConversation.reset(); });
}

} // namespace yvn
