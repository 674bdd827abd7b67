// Cost of the chat's message list: opening a conversation of 10,000 messages against an
// empty one, and appending one message to a list of 10,000 and of 100,000. Prints medians.
#include "chat/chat_view.h"
#include "chat/message_list_view.h"
#include "shell/home_page_state.h"
#include "test_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace yvn;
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

void settle(QWidget& view) {
    QApplication::processEvents();
    QApplication::processEvents();
    view.repaint();
}

double median(std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2] / 1e6;
}

double timeOpen(HomePageState& state, int count, int rounds) {
    const JsonList messages = makeMessages(count);
    std::vector<qint64> samples;
    for (int r = 0; r < rounds; ++r) {
        state._messages = messages;
        QElapsedTimer clock;
        clock.start();
        ChatView view(state);
        view.resize(900, 800);
        view.show();
        settle(view);
        samples.push_back(clock.nsecsElapsed());
        if (r == 0)
            std::printf("rows built on opening %d messages: %d\n", count,
                        int(view.messageList()->rows().size()));
    }
    return median(samples);
}

double timeAppend(HomePageState& state, int count, int rounds) {
    state._messages = makeMessages(count);
    state._messageIds.clear();
    ChatView view(state);
    view.resize(900, 800);
    view.show();
    settle(view);
    std::vector<qint64> samples;
    for (int r = 0; r < rounds; ++r) {
        const QJsonObject message{{"id", count + 1 + r},
                                  {"conversation_id", 7},
                                  {"sender_id", 2},
                                  {"body", "新消息"},
                                  {"created_at", "2024-05-01 10:01"}};
        // The first append builds the id index once; it is not what is measured.
        if (r == 0)
            state._appendMessages({message}, false);
        else {
            QElapsedTimer clock;
            clock.start();
            state._appendMessages({message}, false);
            settle(view);
            samples.push_back(clock.nsecsElapsed());
        }
    }
    return median(samples);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPlatform platform;
    HomePageState state;
    state._token = QStringLiteral("bench");
    state._user = QJsonObject{{"id", 1}, {"role", "customer"}};
    state._activeConversation = QJsonObject{{"id", 7}, {"peer_name", "示例机构"}};

    const double empty = timeOpen(state, 0, 15);
    const double full = timeOpen(state, 10000, 15);
    std::printf("open empty: %.2f ms\nopen 10,000: %.2f ms (ratio %.2f)\n", empty, full,
                full / std::max(empty, 0.001));
    const double append10k = timeAppend(state, 10000, 31);
    const double append100k = timeAppend(state, 100000, 31);
    std::printf("append to 10,000: %.3f ms\nappend to 100,000: %.3f ms (ratio %.2f)\n", append10k,
                append100k, append100k / std::max(append10k, 0.001));
    return 0;
}
