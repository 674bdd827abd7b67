#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <optional>

namespace yvn::test {

// The command-line argument that makes the test program run as the client of the secrets
// test instead of running its test functions.
inline constexpr const char* kClientSessionArgument = "--client-session";
// The environment variable naming the local socket the parent listens on.
inline constexpr const char* kChannelVariable = "YVN_SECRETS_CHANNEL";

// One JSON object per line over a local socket: how the test and the client it runs talk
// without touching the client's standard output or error, which the test searches.
class SessionChannel {
public:
    explicit SessionChannel(QLocalSocket* socket) : m_socket(socket) {}
    void send(const QJsonObject& message);
    // The next message, running the event loop meanwhile; none when the time runs out or the
    // other side goes away.
    std::optional<QJsonObject> receive(int timeoutMs);

private:
    QLocalSocket* m_socket;
};

// The client's half, run in a process of its own: the application exactly as the desktop
// host starts it (the real platform components, the secure store among them), driven like a
// user through a login, a chat message, a file upload, a voice message played from the
// temporary folder, an order with its record exported as a PDF, and a restart, then a logout
// after which the user closes the program at once.
//
// The first message from the parent carries "username", "password", "conversation" (the id
// of the conversation to use), "upload" (a file to send), "saveFolder" (where the save dialog puts
// files) and "keychainService" (the secure store's service name). The client answers with "session"
// ("token", "mediaFolders"), logs out and closes the program on {"step": "logout"} and answers
// "loggedOut", and ends on
// {"step": "quit"}. A step that fails sends "failed" with what went wrong.
int runClientSession(int argc, char** argv);

} // namespace yvn::test
