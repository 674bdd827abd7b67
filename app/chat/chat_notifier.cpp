/*
 * Keeps the tray tooltip in step with the unread count and raises a notice when a peer's message
 * arrives while the window is inactive. The state's change signal drives the tooltip and its
 * message signal drives the notice. What was already announced, and which conversation a click
 * should open, lives in the session rather than in the notifier, so a new session starts with
 * neither.
 */
#include "chat/chat_notifier.h"

#include "chat/chat_rules.h"
#include "look/brand_mark.h"
#include "state/home_page_state.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSystemTrayIcon>
#include <QWidget>

namespace yvn {

namespace {

QIcon brandIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    YVPainter().paint(painter, QSizeF(64, 64));
    return QIcon(pixmap);
}

// The first line of a message, cut so the notice stays one line.
QString oneLine(const QJsonObject& message) {
    QString text = message.value(QStringLiteral("attachment")).isObject()
                       ? message.value(QStringLiteral("attachment"))
                             .toObject()
                             .value(QStringLiteral("filename"))
                             .toString()
                       : message.value(QStringLiteral("body")).toString();
    text = text.section(QLatin1Char('\n'), 0, 0).simplified();
    constexpr int kMax = 60;
    // A 61-character line becomes its first 59 characters plus the ellipsis, 60 in all; a line of
    // exactly 60 stays whole.
    if (text.size() > kMax)
        text = text.left(kMax - 1) + QStringLiteral("…");
    return text;
}

// What the notifier remembers of one session: a notice clicked after the next login must not
// open the previous account's conversation.
struct NotifiedMessages {
    QSet<qint64> seen;
    // -1 means that no notice has been raised in this session, and a click then does nothing.
    qint64 conversationId = -1;
};

} // namespace

ChatNotifier::ChatNotifier(HomePageState& state, QWidget* page)
    : QObject(page), m_state(state), m_page(page) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(brandIcon(), this);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &ChatNotifier::openNotified);
        m_tray->show();
    }
    connect(&state, &HomePageState::changed, this, &ChatNotifier::refresh);
    connect(&state, &HomePageState::peerMessageArrived, this, &ChatNotifier::onPeerMessage);
    // Sets the first tooltip, since the state may not signal a change for some time.
    refresh();
}

void ChatNotifier::refresh() {
    const int unread = m_state._token ? m_state._unreadCount() : 0;
    const QString tip =
        unread > 0 ? QStringLiteral("%1 条未读消息").arg(unread) : QStringLiteral("Yorvane");
    // The change signal also fires for changes that leave the unread count alone, so the tray is
    // touched only when the text differs.
    if (tip == m_toolTip)
        return;
    m_toolTip = tip;
    if (m_tray)
        m_tray->setToolTip(tip);
}

void ChatNotifier::onPeerMessage(const QJsonObject& message) {
    const qint64 id = message.value(QStringLiteral("id")).toInteger();
    auto& remembered = m_state._session->part<NotifiedMessages>();
    // The same message may come by the push, the poll and a sync: one notice.
    if (remembered.seen.contains(id))
        return;
    // Recorded before the window check: a message that came while the window was active must not
    // raise a notice when a later poll brings it again.
    remembered.seen.insert(id);
    QWidget* window = m_page ? m_page->window() : nullptr;
    if (!window || window->isActiveWindow())
        return;
    const qint64 conversationId = message.value(QStringLiteral("conversation_id")).toInteger();
    QString title = message.value(QStringLiteral("sender_name")).toString();
    for (const QJsonObject& conversation : m_state._conversations) {
        if (conversation.value(QStringLiteral("id")).toInteger() == conversationId)
            title = conversationTitle(conversation, title);
    }
    // Each notice overwrites the last, so a click opens the conversation of the newest one.
    remembered.conversationId = conversationId;
    const QString text = oneLine(message);
    if (m_tray)
        m_tray->showMessage(title, text, brandIcon());
    QApplication::alert(window);
    emit notified(title, text, conversationId);
}

void ChatNotifier::openNotified() {
    const qint64 conversationId = m_state._session->part<NotifiedMessages>().conversationId;
    if (!m_page || conversationId < 0 || !m_state._token)
        return;
    QWidget* window = m_page->window();
    window->showNormal();
    window->raise();
    window->activateWindow();
    // A conversation that is not in the loaded list is opened from its id alone; a listed one
    // replaces this stub with its full record.
    QJsonObject conversation{{QStringLiteral("id"), conversationId}};
    for (const QJsonObject& known : m_state._conversations) {
        if (known.value(QStringLiteral("id")).toInteger() == conversationId)
            conversation = known;
    }
    m_state._startQuietly(m_state._openConversation(conversation));
}

} // namespace yvn
