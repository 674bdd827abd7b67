// Frames pushed on the realtime channel, fed straight to the state's frame handler: whatever a
// backend sends, the message list of the open conversation keeps unique ids and nothing of
// another conversation.
#include "fuzz_check.h"
#include "shell/home_page_state.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace yvn;

namespace {

HomePageState* state = nullptr;

QJsonObject message(qint64 id, qint64 conversation) {
    return {{"id", id}, {"conversation_id", conversation}, {"sender_id", 2}, {"content", "你好"}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    state = new HomePageState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets the scene: which conversation is open (if any), whose messages are
    // ours and how the frame's text reached us.
    const uint8_t scene = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const QString text =
        (scene & 0x80)
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(rest), qsizetype((size - 1) / 2))
            : QString::fromUtf8(rest, qsizetype(size - 1));

    state->_messages.clear();
    state->_messageIds.clear();
    state->_messagesCursor = 0;
    state->_activeConversation.reset();
    state->_user.reset();
    if (scene & 1) {
        state->_activeConversation = QJsonObject{{"id", 7}};
        state->_messages = {message(1, 7), message(2, 7)};
        state->_messageIds = {1, 2};
        state->_messagesCursor = 2;
    }
    if (scene & 2)
        state->_user = QJsonObject{{"id", 2}};

    state->_handleRealtime(text);

    const bool isSync =
        QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("sync");
    // Ids stay unique and match the index kept beside them.
    QSet<qint64> seen;
    for (const QJsonObject& held : std::as_const(state->_messages)) {
        const qint64 id = held.value("id").toInteger();
        YVN_FUZZ_CHECK(!seen.contains(id));
        seen.insert(id);
        // A pushed message of another conversation never lands in the open one (a "sync"
        // answer is taken as the backend's list for the conversation it names).
        if (!isSync)
            YVN_FUZZ_CHECK(held.value("conversation_id").toInteger(-1) == 7);
    }
    YVN_FUZZ_CHECK(seen == state->_messageIds);
    if (!(scene & 1))
        YVN_FUZZ_CHECK(state->_messages.isEmpty());
    return 0;
}
