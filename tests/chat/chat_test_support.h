#pragma once

#include "../hall/hall_test_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace yvn::test {

// A message record of conversation `conversation`, written by user `sender`.
inline QJsonObject chatMessage(int id, int conversation = 7, int sender = 2,
                               const QString& body = QString()) {
    return QJsonObject{{"id", id},
                       {"conversation_id", conversation},
                       {"sender_id", sender},
                       {"sender_name", sender == 1 ? "我" : "机构客服"},
                       {"body", body.isEmpty() ? QStringLiteral("消息%1").arg(id) : body},
                       {"created_at", "2024-05-01T10:00:00+08:00"},
                       {"delivery_status", "sent"}};
}

inline QJsonArray chatMessages(std::initializer_list<int> ids, int conversation = 7) {
    QJsonArray list;
    for (int id : ids)
        list.append(chatMessage(id, conversation));
    return list;
}

inline QJsonObject conversationRecord(int id, const QString& peer = QStringLiteral("示例机构"),
                                      int unread = 0) {
    return QJsonObject{{"id", id},
                       {"peer_name", peer},
                       {"last_message", "最近一条"},
                       {"unread_count", unread},
                       {"peer_user_id", 20 + id}};
}

// The ids of the open conversation's messages, in list order.
inline QList<qint64> messageIds(const HomePageState& state) {
    QList<qint64> ids;
    for (const QJsonObject& message : state._messages)
        ids << message.value("id").toInteger();
    return ids;
}

// Logs the state in as user 1 and opens conversation 7, whose load answers `initial`.
inline bool openConversation7(StateFixture& f, const QJsonArray& initial,
                              const QString& role = QStringLiteral("customer")) {
    if (!f.state && !f.startState())
        return false;
    f.backend.on("GET", "/api/conversations/7/messages", Reply::json(initial));
    logIn(*f.state, role);
    auto run = start(f.state->_openConversation(conversationRecord(7)));
    return QTest::qWaitFor([&] { return run->done; }, 5000) &&
           f.state->_messages.size() == initial.size();
}

// Opens the realtime channel of a logged-in state against the backend.
inline bool connectRealtime(StateFixture& f) {
    f.state->_connectRealtime();
    return QTest::qWaitFor(
        [&] { return f.state->_realtimeSocket && f.backend.openWebSockets() == 1; }, 5000);
}

} // namespace yvn::test
