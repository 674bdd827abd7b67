#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace yvn {

// What one text frame of the realtime channel asks of the state. Reading it touches nothing,
// so that whatever a backend sends is decided in one place; the state's handler carries the
// action out.
struct RealtimeFrameAction {
    // "ready": the channel is up, and an open conversation catches up at once.
    bool connected = false;
    // "message": the single message pushed, for the notifier.
    std::optional<QJsonObject> pushed;
    // Messages that belong to the open conversation, and whether they are the backend's
    // complete answer after the cursor ("sync") rather than a single push.
    QList<QJsonObject> forOpenConversation;
    bool advancesCursor = false;
    // "receipt" for the open conversation: the peer has received its messages up to the first
    // id and read them up to the second.
    std::optional<std::pair<qint64, qint64>> receipt;
    // The conversation list (last messages, unread counts) is fetched again.
    bool reloadConversations = false;
};

// Reads a frame for the conversation open now (none when the chat page shows none). Frames
// that are not a JSON object, of an unknown type or for another conversation ask for nothing
// of the open conversation.
YVN_APP_EXPORT RealtimeFrameAction readRealtimeFrame(const QString& text,
                                                     std::optional<qint64> openConversation);

} // namespace yvn
