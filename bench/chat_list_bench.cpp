// Cost of the chat's message list: opening a conversation of 5,000 and 10,000 messages (build
// and paint) against an empty one, and one message arriving at the end of 100,000 against one
// arriving at the end of 10,000 (it must not grow with the conversation). Prints rows of the
// bench table: medians of the UI thread's processor time.
#include "bench_table.h"
#include "bench_timing.h"
#include "chat/chat_session.h"
#include "chat/chat_view.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QJsonObject>

using namespace yvn;
using namespace yvn::bench;
using namespace yvn::test;

namespace {

JsonList makeMessages(int count) {
    JsonList messages;
    messages.reserve(count);
    for (int id = 1; id <= count; ++id)
        messages.append(QJsonObject{{"id", id},
                                    {"conversation_id", 7},
                                    {"sender_id", id % 2 ? 1 : 2},
                                    {"sender_name", "示例机构客服"},
                                    {"body", QStringLiteral("您好，这是第%1条消息。").arg(id)},
                                    {"created_at", "2024-05-01 10:00"},
                                    {"delivery_status", "read"}});
    return messages;
}

double timeOpen(HomePageState& state, int count) {
    const JsonList messages = makeMessages(count);
    return medianMs(15, [&] {
        state._messages = messages;
        const qint64 start = threadCpuNs();
        ChatView view(state);
        view.resize(900, 800);
        view.show();
        settle(view);
        return threadCpuNs() - start;
    });
}

// The way a conversation opens: the page is shown while its messages are loading, and they
// arrive all at once. One round: it is either quick or very slow.
double timeLoaded(HomePageState& state, int count) {
    const JsonList messages = makeMessages(count);
    return medianMs(1, [&] {
        state._messages.clear();
        ChatView view(state);
        view.resize(900, 800);
        view.show();
        settle(view);
        const qint64 start = threadCpuNs();
        state._update([&] { state._messages = messages; });
        settle(view);
        return threadCpuNs() - start;
    });
}

// One message arriving through the path of the realtime channel and the poll.
double timeAppend(HomePageState& state, int count) {
    state._messages = makeMessages(count);
    state._session->part<ChatSession>().messageIds.clear();
    ChatView view(state);
    view.resize(900, 800);
    view.show();
    settle(view);
    int next = count + 1;
    const auto arrive = [&] {
        const QJsonObject message{{"id", next++},
                                  {"conversation_id", 7},
                                  {"sender_id", 2},
                                  {"body", "新消息"},
                                  {"created_at", "2024-05-01 10:01"}};
        state._appendMessages({message}, false);
        settle(view);
    };
    arrive(); // the first one builds the id index once; it is not what is measured
    return medianMs(31, [&] {
        const qint64 start = threadCpuNs();
        arrive();
        return threadCpuNs() - start;
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    HomePageState state;
    state._token = QStringLiteral("bench");
    state._user = QJsonObject{{"id", 1}, {"role", "customer"}};
    state._activeConversation = QJsonObject{{"id", 7}, {"peer_name", "示例机构"}};

    const double empty = timeOpen(state, 0);
    const double five = timeOpen(state, 5000);
    const double ten = timeOpen(state, 10000);
    const double loadedEmpty = timeLoaded(state, 0);
    const double loadedFive = timeLoaded(state, 5000);
    const double atTen = timeAppend(state, 10000);
    const double atHundred = timeAppend(state, 100000);
    limitRow(QStringLiteral("chat: message list, 5,000 messages: open, build and paint (vs "
                            "empty conversation)"),
             ms(five), ms(empty), five / empty, QStringLiteral("≤ 40 ms"), five <= 40);
    infoRow(QStringLiteral("chat: message list, 10,000 messages: open, build and paint (vs "
                           "empty conversation)"),
            ms(ten), ms(empty), ten / empty);
    limitRow(QStringLiteral("chat: message list, 5,000 messages arriving on the open page, as "
                            "a conversation opens (vs none)"),
             ms(loadedFive), ms(loadedEmpty), loadedFive / loadedEmpty, QStringLiteral("≤ 40 ms"),
             loadedFive <= 40);
    ratioRow(QStringLiteral("chat: message list, one message arriving at 100,000 (vs at 10,000)"),
             ms(atHundred), ms(atTen), atHundred / atTen, 1.5);
    return 0;
}
