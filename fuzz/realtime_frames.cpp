// Frames pushed on the realtime channel: whatever a backend sends, reading the frame and
// merging what it carries into the open conversation keeps unique ids, nothing of another
// conversation and a cursor that never goes back.
#include "live/realtime_frames.h"
#include "chat/chat_rules.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace yvn;

namespace {

QJsonObject message(qint64 id, qint64 conversation) {
    return {{"id", id}, {"conversation_id", conversation}, {"sender_id", 2}, {"content", "你好"}};
}

constexpr qint64 kOpen = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets the scene: whether a conversation is open (with two messages held)
    // and how the frame's text reached us (UTF-8 or raw UTF-16, lone surrogates included).
    const uint8_t scene = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const QString text =
        (scene & 0x80)
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(rest), qsizetype((size - 1) / 2))
            : QString::fromUtf8(rest, qsizetype(size - 1));

    std::optional<qint64> open;
    JsonList held;
    QSet<qint64> heldIds;
    qint64 cursor = 0;
    if (scene & 1) {
        open = kOpen;
        held = {message(1, kOpen), message(2, kOpen)};
        // Half of the time the index is stale, as after another writer replaced the list.
        if (!(scene & 2))
            heldIds = {1, 2};
        cursor = 2;
    }

    const RealtimeFrameAction action = readRealtimeFrame(text, open);
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = frame.value("type").toString();
    // Only a frame of a known type asks for anything.
    if (type != QLatin1String("ready") && type != QLatin1String("message") &&
        type != QLatin1String("sync") && type != QLatin1String("unread")) {
        YVN_FUZZ_CHECK(!action.connected && !action.pushed && !action.reloadConversations);
        YVN_FUZZ_CHECK(action.forOpenConversation.isEmpty());
    }
    YVN_FUZZ_CHECK(action.connected == (type == QLatin1String("ready")));
    YVN_FUZZ_CHECK(action.pushed.has_value() ==
                   (type == QLatin1String("message") && frame.value("message").isObject()));
    // Nothing lands in a conversation that is not open, and a push moves no cursor.
    if (!open)
        YVN_FUZZ_CHECK(action.forOpenConversation.isEmpty());
    if (type == QLatin1String("message"))
        YVN_FUZZ_CHECK(!action.advancesCursor && action.forOpenConversation.size() <= 1);
    if (type == QLatin1String("sync") && open)
        YVN_FUZZ_CHECK(action.advancesCursor ==
                       (frame.value("conversation_id").toInteger(-1) == *open));

    const qint64 before = cursor;
    const JsonList fresh =
        takeNewMessages(held, heldIds, cursor, action.forOpenConversation, action.advancesCursor);
    held.append(fresh);

    // Ids stay unique and match the index kept beside them.
    QSet<qint64> seen;
    for (const QJsonObject& entry : std::as_const(held)) {
        const qint64 id = entry.value("id").toInteger();
        YVN_FUZZ_CHECK(!seen.contains(id));
        seen.insert(id);
        // A pushed message of another conversation never lands in the open one (a "sync"
        // answer is taken as the backend's list for the conversation it names).
        if (type != QLatin1String("sync"))
            YVN_FUZZ_CHECK(entry.value("conversation_id").toInteger(-1) == kOpen);
    }
    YVN_FUZZ_CHECK(action.forOpenConversation.isEmpty() || seen == heldIds);
    YVN_FUZZ_CHECK(cursor >= before);
    if (!action.advancesCursor)
        YVN_FUZZ_CHECK(cursor == before);
    if (!open)
        YVN_FUZZ_CHECK(held.isEmpty());
    // A second delivery of the same frame adds nothing (realtime, poll and send answer may
    // all carry the same message).
    const JsonList again =
        takeNewMessages(held, heldIds, cursor, action.forOpenConversation, action.advancesCursor);
    YVN_FUZZ_CHECK(again.isEmpty());
    return 0;
}
