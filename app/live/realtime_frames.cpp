/*
 * Turns one text frame of the realtime channel into a description of what the state should do. It
 * parses the JSON, branches on the frame's type and fills in a RealtimeFrameAction that starts out
 * asking for nothing. Malformed input thus falls through to an empty or partial action instead of
 * an error. The functions keep no state, so the result depends on the text and the open
 * conversation's id alone.
 */
#include "live/realtime_frames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace yvn {

namespace {

// Entries that are not objects are skipped, and a value that is not an array gives an empty list.
QList<QJsonObject> objectsOf(const QJsonValue& value) {
    QList<QJsonObject> list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& entry : array) {
        if (entry.isObject())
            list.append(entry.toObject());
    }
    return list;
}

// A missing or non-numeric id reads as -1 and so matches no ordinary conversation. With none open,
// the answer is false.
bool isFor(const QJsonValue& conversationId, std::optional<qint64> open) {
    return open && conversationId.toInteger(-1) == *open;
}

} // namespace

RealtimeFrameAction readRealtimeFrame(const QString& text, std::optional<qint64> openConversation) {
    RealtimeFrameAction action;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return action;
    const QJsonObject frame = document.object();
    const QString type = frame.value(QStringLiteral("type")).toString();

    if (type == QLatin1String("ready")) {
        action.connected = true;
        action.reloadConversations = true;
    } else if (type == QLatin1String("message")) {
        const QJsonValue value = frame.value(QStringLiteral("message"));
        if (value.isObject()) {
            const QJsonObject message = value.toObject();
            // Set for any conversation, open or not, since the notifier also needs messages from
            // the others.
            action.pushed = message;
            // A single push says nothing about what came before it, so it never moves the
            // cursor: the sync that follows fetches everything after it, lower ids included.
            if (isFor(message.value(QStringLiteral("conversation_id")), openConversation))
                action.forOpenConversation = {message};
        }
        action.reloadConversations = true;
    } else if (type == QLatin1String("sync")) {
        // A late reply for a conversation the user has left is dropped whole, without even a list
        // reload.
        if (isFor(frame.value(QStringLiteral("conversation_id")), openConversation)) {
            action.forOpenConversation = objectsOf(frame.value(QStringLiteral("messages")));
            action.advancesCursor = true;
            action.reloadConversations = true;
        }
    } else if (type == QLatin1String("receipt")) {
        const QJsonValue delivered = frame.value(QStringLiteral("delivered_up_to"));
        const QJsonValue read = frame.value(QStringLiteral("read_up_to"));
        // Both ids must be numbers; a receipt with one of them missing is ignored rather than read
        // as zero.
        if (isFor(frame.value(QStringLiteral("conversation_id")), openConversation) &&
            delivered.isDouble() && read.isDouble())
            action.receipt = std::pair{delivered.toInteger(), read.toInteger()};
    } else if (type == QLatin1String("unread")) {
        action.reloadConversations = true;
    }
    return action;
}

} // namespace yvn
