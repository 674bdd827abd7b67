/*
 * Drives the real application in its own process by clicking and typing in its widgets, and checks
 * each effect by polling the widgets, the application state or the disk. runClientSession connects
 * the channel, reads the parent's brief, prepares the platform and then calls the ClientRun steps
 * in a fixed order. The steps share the window and state pointers that start() sets, so it comes
 * first; chat() must precede playVoice(), which works in the chat page chat() opened. Waits run
 * the Qt event loop, so network replies and timers proceed while a step polls. A failing step
 * reports through the channel and returns false, which ends the run.
 */
#include "client_session.h"

#include "chat/chat_attachment.h"
#include "chat/chat_view.h"
#include "chat/composer_edit.h"
#include "chat/conversation_card.h"
#include "chat/conversations_view.h"
#include "chat/message_list_view.h"
#include "chat/message_row.h"
#include "gui_driver.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "scripted_file_dialogs.h"
#include "shell/app_entry.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "trade/order_card.h"
#include "trade/order_panel.h"
#include "trade/quote_panel.h"
#include "trade/quote_row.h"
#include "trade/transactions_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace yvn::test {

// Compact JSON holds no raw line break (one inside a string is escaped), so the newline added here
// marks the end of exactly one message for a reader that works by lines.
void SessionChannel::send(const QJsonObject& message) {
    m_socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    // Hands the bytes to the system now instead of leaving them for the next turn of the event
    // loop.
    m_socket->flush();
}

// Returns nothing in three cases: no full line within the time, a peer that disconnected, or a
// line that is not a JSON object. Callers can't tell these apart.
std::optional<QJsonObject> SessionChannel::receive(int timeoutMs) {
    (void)QTest::qWaitFor(
        [this] {
            // A disconnect ends the wait early instead of using up the whole timeout.
            return m_socket->canReadLine() || m_socket->state() == QLocalSocket::UnconnectedState;
        },
        timeoutMs);
    // Tested again rather than relying on the wait's result, so that a full line that arrived just
    // before the peer disconnected is still delivered.
    if (!m_socket->canReadLine())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(m_socket->readLine());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

// Looks the widget up afresh on each poll, because pages and rows may appear only after a server
// reply. The result is null after the timeout, so callers test it before use.
template <typename T>
T* waitForVisible(QWidget* root, const QString& name = {}, int timeoutMs = 15000) {
    T* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visibleChild<T>(root, name)) != nullptr; },
                          timeoutMs);
    return found;
}

// Gives the object name of the current page, such as "loginPage" or "pageFrame", and an empty
// string without a stack or current page. An empty name matches none of the pages waited for, so
// polling simply goes on.
QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// What a user types: Latin characters as key presses, Chinese through the input method.
void typeKeys(QWidget* field, const QString& text) {
    field->setFocus();
    // Splits the text by code: "a" (0x61) lies below 0x80 and becomes a key click, while "云"
    // (0x4E91) is committed through an input method event, since it has no key of its own.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
    }
}

bool hasMessage(const HomePageState& state, const std::function<bool(const QJsonObject&)>& test) {
    for (const QJsonObject& message : state._messages)
        if (test(message))
            return true;
    return false;
}

// Holds one running application and the steps performed on it. The steps return true on success;
// on failure they have already sent the reason through fail(), so the caller only has to stop.
class ClientRun {
public:
    ClientRun(SessionChannel& channel, ScriptedFileDialogs& dialogs)
        : m_channel(channel), m_dialogs(dialogs) {}

    // The program as the desktop host starts it.
    bool start() {
        const QStringList arguments;
        // The unique_ptr takes ownership of the root view. A null view or one of another type both
        // leave the cast below null and fail the start.
        m_root.reset(yvnCreateRootView(&arguments));
        auto* app = qobject_cast<YorvaneApp*>(m_root.get());
        if (!app)
            return fail(QStringLiteral("the application built no root view"));
        app->resize(1200, 900);
        app->show();
        m_app = app;
        m_state = app->homePage()->state();
        // A chat view from an earlier start belonged to the destroyed window. chat() has to run
        // again before playVoice() can use this pointer.
        m_chat = nullptr;
        return true;
    }

    // Closing the program and starting it again: the session comes back from the secure
    // store, and the closing removed the temporary media folder.
    bool restart() {
        // Copied before the window goes, because the state must not be read after the reset below.
        const QString token = m_state->_token.value_or(QString());
        // Destroys the old window before start() builds a new one, so that the folder check sees
        // what closing alone has done. An empty m_mediaFolder means no voice message was played,
        // and there is nothing to check.
        m_root.reset();
        if (!m_mediaFolder.isEmpty() && QFileInfo::exists(m_mediaFolder))
            return fail(QStringLiteral("closing the program left its temporary media folder"));
        if (!start())
            return false;
        // Asks for the same token as before, not just for a signed-in page. An absent token
        // doesn't equal even an empty string, so a start without a stored session runs into the
        // timeout.
        if (!QTest::qWaitFor(
                [&] { return shownPage(*m_app) == "pageFrame" && m_state->_token == token; },
                20000))
            return fail(QStringLiteral("the stored session did not come back"));
        return realtimeReady();
    }

    // Leaves m_app, m_state and m_chat pointing at objects that must no longer be used; only
    // start() makes them valid again.
    void close() { m_root.reset(); }

    // Expects a signed-out application. It waits for the login page, ticks both consents, fills in
    // the fields and returns only when the realtime channel is open too.
    bool logIn(const QString& username, const QString& password) {
        if (!QTest::qWaitFor([this] { return shownPage(*m_app) == "loginPage"; }, 20000))
            return fail(QStringLiteral("the login page never showed"));
        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = waitForVisible<QCheckBox>(m_app, QString::fromLatin1(name));
            // Clicks 4 pixels from the left edge at half height, for example (4, 10) in a box 20
            // high, to hit the tick mark itself and not the middle of the label.
            if (!box || !click(box, QPoint(4, box->height() / 2)))
                return fail(QStringLiteral("could not tick %1").arg(QString::fromLatin1(name)));
        }
        typeKeys(m_app->findChild<QLineEdit*>("usernameEdit"), username);
        typeKeys(m_app->findChild<QLineEdit*>("passwordEdit"), password);
        auto* login = m_app->findChild<QPushButton*>("loginButton");
        // The button is polled until it is enabled, because a click on a disabled button does
        // nothing. Without an explicit time, qWaitFor gives up after 5 seconds.
        if (!QTest::qWaitFor([login] { return login->isEnabled(); }) || !click(login))
            return fail(QStringLiteral("the login button could not be pressed"));
        // Needs all three conditions: a token alone would let the next step start while the login
        // is still running or before the main page shows.
        if (!QTest::qWaitFor(
                [this] {
                    return m_state->_token && !m_state->_loggingIn &&
                           shownPage(*m_app) == "pageFrame";
                },
                20000))
            return fail(QStringLiteral("the login did not end: %1")
                            .arg(m_state->_loginNotice.value_or(QString())));
        return realtimeReady();
    }

    // The realtime channel says "ready" once the server took the connection.
    bool realtimeReady() {
        // Compares with the exact status text the state holds, so a change of that wording makes
        // this wait time out. The failure message carries the last status seen.
        if (!QTest::qWaitFor(
                [this] { return m_state->_connectionStatus == QStringLiteral("实时消息已连接"); },
                15000))
            return fail(QStringLiteral("the realtime channel never opened: %1")
                            .arg(m_state->_connectionStatus));
        return true;
    }

    // Opens the conversation, sends the text and uploads the file, each confirmed by
    // m_state->_messages. It leaves m_chat set for playVoice(). The text must not be in the
    // conversation yet, which is why the two calls in runClientSession use different sentences.
    bool chat(qint64 conversationId, const QString& text, const QString& upload) {
        auto* messages = waitForVisible<QAbstractButton>(m_app, QStringLiteral("navMessages"));
        if (!messages || !click(messages))
            return fail(QStringLiteral("no messages destination"));
        auto* list = waitForVisible<ConversationsView>(m_app);
        ConversationCard* card = nullptr;
        if (!list ||
            !QTest::qWaitFor(
                [&] {
                    // Reads the cards again on each poll, so a conversation that loads late is
                    // still found.
                    for (ConversationCard* candidate : list->cards())
                        if (candidate->conversation().value("id").toInteger() == conversationId)
                            card = candidate;
                    return card != nullptr;
                },
                15000) ||
            !click(card))
            return fail(QStringLiteral("no conversation to open"));
        m_chat = waitForVisible<ChatView>(m_app);
        if (!m_chat)
            return fail(QStringLiteral("the chat page never showed"));

        // A message: a request out, and the server's push back over the realtime channel.
        auto* composer = waitForVisible<ComposerEdit>(m_chat, QStringLiteral("composerEdit"));
        if (!composer)
            return fail(QStringLiteral("no composer"));
        typeText(composer, text);
        if (!click(visibleChild<QToolButton>(m_chat, QStringLiteral("sendButton"))) ||
            !QTest::qWaitFor(
                [&] {
                    // Matches on the body alone. A message with the same text already in the list
                    // would end this wait at once and prove nothing about the new one.
                    return hasMessage(*m_state, [&](const QJsonObject& message) {
                        return message.value("body").toString() == text;
                    });
                },
                15000))
            return fail(QStringLiteral("the message was not sent"));

        // "发送文件": an upload.
        m_dialogs.openAnswer = upload;
        // Only the file name is compared, because the local folder is no part of what the
        // message's attachment shows here.
        const QString name = QFileInfo(upload).fileName();
        const auto uploads = [&] {
            int count = 0;
            // A message without an attachment yields an undefined value here, which reads as an
            // empty name and counts as 0.
            for (const QJsonObject& message : m_state->_messages)
                count += message.value("attachment")["filename"].toString() == name ? 1 : 0;
            return count;
        };
        // Counted before the click, because the same file is sent again after the restart. With
        // one such attachment already listed, before is 1 and the wait ends at 2; a plain search
        // for the name would succeed at once.
        const int before = uploads();
        if (!click(visibleChild<QToolButton>(m_chat, QStringLiteral("fileButton"))) ||
            !QTest::qWaitFor([&] { return uploads() == before + 1; }, 15000))
            return fail(QStringLiteral("the file was not uploaded"));
        return true;
    }

    // The institution's voice message, played: its copy lands in the temporary media folder.
    bool playVoice() {
        // Requires the chat page that chat() stored in m_chat. If several voice messages are
        // listed, the last one in row order is played.
        ChatAttachment* voice = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                for (MessageRow* row : m_chat->messageList()->rows()) {
                    // Null for a row without an attachment, so the kind is read only after this
                    // has been tested.
                    auto* view = row->findChild<ChatAttachment*>();
                    if (view && view->attachment().value("kind").toString() == "voice")
                        voice = view;
                }
                return voice != nullptr;
            },
            15000);
        if (!found ||
            !click(visibleChild<QPushButton>(voice, QStringLiteral("attachmentPlayVoice"))))
            return fail(QStringLiteral("no voice message to play"));
        // The attachment id names the copy: id 12 is expected as "12.wav" in the temporary media
        // folder.
        const QString id = QString::number(voice->attachment().value("id").toInteger());
        if (!QTest::qWaitFor(
                [&] {
                    // The folder is optional in the state, so it is tested before it is
                    // dereferenced.
                    return m_state->_temporaryMediaDir &&
                           QFileInfo::exists(*m_state->_temporaryMediaDir + '/' + id + ".wav");
                },
                15000))
            return fail(QStringLiteral("the voice message was never copied for playback"));
        // Kept outside the state, because restart() and logOut() check that the folder is gone at
        // a time when the state no longer names it.
        m_mediaFolder = *m_state->_temporaryMediaDir;
        // Collects one entry per playback, so the session report covers the folder from before the
        // restart as well as the current one, while m_mediaFolder holds just the latest.
        m_mediaFolders.append(m_mediaFolder);
        return true;
    }

    // Follows one deal through three views: the confirmed quote, the order whose "quote_id" names
    // that quote, and the card with that order's id, from which the PDF is exported. Ids link the
    // stages, so other orders in the lists don't disturb the check.
    bool placeOrder() {
        auto* account = waitForVisible<QAbstractButton>(m_app, QStringLiteral("navAccount"));
        if (!account || !click(account))
            return fail(QStringLiteral("no account destination"));
        auto* view = waitForVisible<TransactionsView>(m_app);
        if (!view)
            return fail(QStringLiteral("the transactions never showed"));
        auto* quotes = qobject_cast<QuotePanel*>(view->quotePanel());
        // Unfolds the panel first, because the order button in a row has to be visible to be
        // clicked.
        if (!quotes || !click(quotes->findChild<QToolButton*>("quoteFoldButton")))
            return fail(QStringLiteral("the quotes could not be unfolded"));
        QuoteRow* row = nullptr;
        const bool listed = QTest::qWaitFor(
            [&] {
                row = nullptr;
                // The quote both sides have confirmed and nobody has ordered yet.
                for (QuoteRow* candidate : quotes->rows())
                    if (candidate->findChild<QPushButton*>("quotePlaceOrderButton")->isEnabled())
                        row = candidate;
                return row != nullptr;
            },
            15000);
        if (!listed)
            return fail(QStringLiteral("the confirmed quote is not offered for ordering"));
        // Taken before the click, so that the wait for the order needs only the number and not the
        // row, which may change once the order exists.
        const qint64 quoteId = row->quote().value("id").toInteger();
        if (!click(row->findChild<QPushButton*>("quotePlaceOrderButton")))
            return fail(QStringLiteral("the order button could not be pressed"));
        // Zero stands for "not found yet"; the wait accepts only an id above it.
        qint64 orderId = 0;
        const bool ordered = QTest::qWaitFor(
            [&] {
                for (const QJsonObject& order : m_state->_orders)
                    if (order.value("quote_id").toInteger() == quoteId)
                        orderId = order.value("id").toInteger();
                return orderId > 0;
            },
            15000);
        if (!ordered)
            return fail(QStringLiteral("the order never showed in the list"));

        // "导出凭证": the order's record as a PDF, a document the user hands to others.
        OrderCard* card = nullptr;
        // The order being in the state doesn't mean its card has been built, so the card gets a
        // wait of its own.
        const bool shown = QTest::qWaitFor(
            [&] {
                for (OrderCard* candidate : view->orderPanel()->cards())
                    if (candidate->order().value("id").toInteger() == orderId)
                        card = candidate;
                return card != nullptr;
            },
            15000);
        if (!shown || !click(card->findChild<QPushButton*>("orderExportButton")))
            return fail(QStringLiteral("the order's record could not be exported"));
        // The file name is rebuilt from the order number: "A1" gives "订单A1.pdf" in the folder the
        // scripted save dialog uses. It has to match the name the application proposes.
        const QString pdf =
            m_dialogs.saveFolder + '/' +
            QStringLiteral("订单%1.pdf").arg(card->order().value("order_no").toString());
        // A missing file has size 0, so this one test covers both existence and content. A new
        // QFileInfo on each poll avoids a cached size.
        if (!QTest::qWaitFor([&] { return QFileInfo(pdf).size() > 0; }, 15000))
            return fail(QStringLiteral("no evidence PDF at %1").arg(pdf));
        return true;
    }

    // Has to run before logOut(), which waits until the token and the media folder are gone from
    // the state.
    void reportSession() {
        m_channel.send(
            QJsonObject{{"session", QJsonObject{{"token", m_state->_token.value_or(QString())},
                                                {"mediaFolders", m_mediaFolders}}}});
    }

    bool logOut() {
        auto* account = waitForVisible<QAbstractButton>(m_app, QStringLiteral("navAccount"));
        if (!account || !click(account))
            return fail(QStringLiteral("no account destination"));
        // The user card with "退出登录" sits in the settings module.
        auto* settings =
            waitForVisible<QAbstractButton>(m_app, QStringLiteral("moduleMenuEntry_1"));
        if (!settings || !click(settings))
            return fail(QStringLiteral("no settings module"));
        auto* logout = waitForVisible<QAbstractButton>(m_app, QStringLiteral("logoutButton"));
        if (!logout || !click(logout))
            return fail(QStringLiteral("the logout button could not be pressed"));
        if (!QTest::qWaitFor(
                [this] {
                    // The page alone would not prove the logout: the token and folder must be
                    // cleared in the state and the folder last used for playback must be gone from
                    // disk.
                    return shownPage(*m_app) == "loginPage" && !m_state->_token &&
                           !m_state->_temporaryMediaDir && !QFileInfo::exists(m_mediaFolder);
                },
                15000))
            return fail(QStringLiteral("the logout did not clear the session"));
        // Then the user closes the program at once. What is left of the logout (telling the
        // backend) must not be waiting on anything the closing cancels.
        close();
        // Sent after close(), so the parent learns of the logout only when the window has been
        // destroyed. From here on just the channel may be used, not m_state.
        m_channel.send(QJsonObject{{"loggedOut", true}});
        return true;
    }

    // Always returns false, so that a step can report and stop in one statement.
    bool fail(const QString& what) {
        m_channel.send(QJsonObject{{"failed", what}});
        return false;
    }

private:
    SessionChannel& m_channel;
    ScriptedFileDialogs& m_dialogs;
    // Owns the root view; the three raw pointers below are valid only while it holds the window
    // they were taken from.
    std::unique_ptr<QWidget> m_root;
    YorvaneApp* m_app = nullptr;
    HomePageState* m_state = nullptr;
    ChatView* m_chat = nullptr;
    QString m_mediaFolder;
    QJsonArray m_mediaFolders;
};

// Waits up to two minutes with the event loop running. A timeout, a lost parent and a different
// step all give false, which ends the session with an error.
bool awaitStep(SessionChannel& channel, const QString& step) {
    const std::optional<QJsonObject> message = channel.receive(120000);
    return message && message->value("step").toString() == step;
}

} // namespace

// Returns 3 when the setup fails (no connection, no brief, a component not registered), 1 when a
// step or the closing exchange fails, and 0 on success. No "failed" message goes out for a 3, so
// the exit code is the only sign.
int runClientSession(int argc, char** argv) {
    QApplication application(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable(kChannelVariable));
    if (!socket.waitForConnected(10000))
        return 3;
    SessionChannel channel(&socket);
    const std::optional<QJsonObject> brief = channel.receive(10000);
    if (!brief)
        return 3;

    // The components the desktop host registers, in its order; the file dialog answers as the
    // user would.
    for (const char* name : {"audio_player", "file_dialogs", "secure_credential_store", "location",
                             "audio_recorder", "url_launcher"}) {
        if (!yvnRegisterComponent(name))
            return 3;
    }
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    // Assigned after the registration loop, so that the scripted dialogs stay in place whatever
    // registering set up. The local pointer is kept to change the answers later.
    Platform::instance().fileDialogs = dialogs;
    // The real secure store under a service name of this run, so that a developer's own
    // stored session is never touched.
    Platform::instance().credentialStore =
        std::make_shared<KeychainCredentialStore>(brief->value("keychainService").toString());

    dialogs->saveFolder = brief->value("saveFolder").toString();
    // Declared after the application object and the dialogs, so it is destroyed before them. On an
    // early return the window still closes while QApplication exists.
    ClientRun run(channel, *dialogs);
    const qint64 conversation = brief->value("conversation").toInteger();
    // Stops at the first step that returns false. The second chat() is needed before the second
    // playVoice(), because restart() clears m_chat, and it also shows that the restored session
    // can still send and upload.
    if (!run.start() ||
        !run.logIn(brief->value("username").toString(), brief->value("password").toString()) ||
        !run.chat(conversation, QStringLiteral("请问代理记账需要准备哪些材料？"),
                  brief->value("upload").toString()) ||
        !run.playVoice() || !run.placeOrder() || !run.restart() ||
        !run.chat(conversation, QStringLiteral("材料已准备好。"),
                  brief->value("upload").toString()) ||
        !run.playVoice())
        return 1;
    run.reportSession();
    // The event loop keeps running until the parent has seen the backend end the session.
    const bool ended = awaitStep(channel, QStringLiteral("logout")) && run.logOut() &&
                       awaitStep(channel, QStringLiteral("quit"));
    // As the desktop host closes: the components go while the application object exists.
    yvnReleaseComponents();
    return ended ? 0 : 1;
}

} // namespace yvn::test
