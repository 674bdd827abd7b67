// The program as yorvane_client runs it — the host's window around the application library
// from data/ — watched from inside for what the host cannot see: the end of the loading
// screen ("loaded" on standard output) and, with --login <user> <password>, a session that
// has begun and loaded its lists ("ready realtime=<0|1>"). Stays open until it is ended.
//
// The session's token is kept in memory, so a run never touches the user's keyring.
#include "host_window.h"
#include "shell/home_page.h"
#include "shell/home_page_state.h"
#include "shell/yorvane_app.h"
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

    host::HostWindow window(host::engineProjectFor(QStringLiteral("data"), {}),
                            QCoreApplication::applicationDirPath());
    if (!window.createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    // Before the start-up reaches the store (it waits for the server first).
    Platform::instance().credentialStore = std::make_shared<test::MemoryCredentialStore>();
    auto* root = window.findChild<YorvaneApp*>();
    HomePageState* state = root ? root->homePage()->state() : nullptr;
    if (!state)
        return 1;

    enum class Stage { Booting, LoggingIn, Ready } stage = Stage::Booting;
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
            QTimer::singleShot(2000, state, [state] {
                say(realtimeOpen(*state) ? "ready realtime=1" : "ready realtime=0");
            });
        }
    });
    return QApplication::exec();
}
