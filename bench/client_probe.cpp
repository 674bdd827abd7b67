// The program as yorvane_client runs it — the host's window around the application library
// from data/ — watched from inside for what the host cannot see: the end of the loading
// screen ("loaded" on standard output) and, with --login <user> <password>, a session that
// has begun and loaded its lists ("ready realtime=<0|1>"). With --conversation <n> as well,
// it then consults the demonstration institution and, once that conversation is open, lets
// it hold n messages ("opened"). Stays open until it is ended.
//
// A session's token is kept in memory, so a run never touches the user's keyring.
#include "host_window.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QApplication>
#include <QTimer>
#include <QWebSocket>
#include <cstdio>

using namespace yvn;

namespace {

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// The open conversation grown to `count` messages, as if its history had been that long.
void fillConversation(HomePageState& state, int count) {
    const QJsonValue conversation = state._activeConversation->value(QStringLiteral("id"));
    const qint64 own = state._user->value(QStringLiteral("id")).toInteger();
    JsonList messages;
    messages.reserve(count);
    for (int id = 1; id <= count; ++id)
        messages.append(QJsonObject{{"id", 1'000'000 + id},
                                    {"conversation_id", conversation},
                                    {"sender_id", id % 2 ? own : own + 1},
                                    {"sender_name", "云帆企业服务（演示）"},
                                    {"body", QStringLiteral("您好，这是第%1条消息。").arg(id)},
                                    {"created_at", "2024-05-01 10:00"},
                                    {"delivery_status", "read"}});
    state._update([&] { state._messages = messages; });
}

bool realtimeOpen(const HomePageState& state) {
    return state._realtimeSocket &&
           state._realtimeSocket->state() == QAbstractSocket::ConnectedState;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    const qsizetype loginAt = args.indexOf(QStringLiteral("--login"));
    const qsizetype conversationAt = args.indexOf(QStringLiteral("--conversation"));

    host::HostWindow window(host::engineProjectFor(QStringLiteral("data"), {}),
                            QCoreApplication::applicationDirPath());
    if (!window.createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    // A session's token stays in memory, out of the keyring the start-up reads. Replaced
    // before the start-up reaches the store (it waits for the server first).
    if (loginAt >= 0)
        Platform::instance().credentialStore = std::make_shared<test::MemoryCredentialStore>();
    auto* root = window.findChild<YorvaneApp*>();
    HomePageState* state = root ? root->homePage()->state() : nullptr;
    if (!state)
        return 1;

    enum class Stage { Booting, LoggingIn, Ready, Consulting, Opened } stage = Stage::Booting;
    QObject::connect(state, &HomePageState::changed, state, [&] {
        if (stage == Stage::Booting && !state->_booting) {
            say("loaded");
            if (loginAt < 0)
                return;
            stage = Stage::LoggingIn;
            state->_username->setText(args.value(loginAt + 1));
            state->_password->setText(args.value(loginAt + 2));
            state->_termsAccepted = true;
            state->_privacyConfirmed = true;
            state->_start(state->_attemptLogin());
        } else if (stage == Stage::LoggingIn && state->_token && !state->_loggingIn) {
            stage = Stage::Ready;
            // The realtime channel opens beside the list loads; give it a moment.
            QTimer::singleShot(2000, state, [&, state] {
                say(realtimeOpen(*state) ? "ready realtime=1" : "ready realtime=0");
                if (conversationAt < 0)
                    return;
                stage = Stage::Consulting;
                state->_consultInstitution(QStringLiteral("vendor_demo"));
            });
        } else if (stage == Stage::Consulting && state->_activeConversation) {
            stage = Stage::Opened;
            // Once the conversation's own messages have come in and the list has settled.
            QTimer::singleShot(2000, state, [&, state] {
                fillConversation(*state, args.value(conversationAt + 1).toInt());
                QTimer::singleShot(2000, state, [] { say("opened"); });
            });
        }
    });
    return QApplication::exec();
}
