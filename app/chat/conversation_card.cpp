/*
 * Shows one conversation as a card and turns mouse and keyboard input into two callbacks, open and
 * assign. `setConversation` stores the conversation and the owner flag and fills the labels; it
 * can be called again to reuse the card. The input handlers pass on whatever conversation is
 * stored at that moment. A left press starts a timer, and the release decides by the time elapsed
 * between opening and assigning.
 */
#include "chat/conversation_card.h"

#include "chat/chat_rules.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/people_time.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The limit itself counts as long: a release after 599 ms opens the conversation, one after 600 ms
// is a long press.
constexpr qint64 kLongPressMs = 600;

} // namespace

// Both callbacks are called without a check for emptiness, so the creator must pass callable ones,
// also for users who are not owners.
ConversationCard::ConversationCard(std::function<void(const QJsonObject&)> open,
                                   std::function<void(const QJsonObject&)> assign, QWidget* parent)
    : QFrame(parent), m_open(std::move(open)), m_assign(std::move(assign)) {
    setObjectName(QStringLiteral("conversationCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* avatar = new QLabel(this);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, "avatar");
    avatar->setPixmap(lineIcon(LineIcon::Storefront, theme::kOnPrimaryContainer).pixmap(22));
    row->addWidget(avatar);

    auto* texts = new QVBoxLayout;
    // One line each, elided: a long name or last message must not widen the card (and with it
    // the whole list) past the window.
    m_title = new ElidedLabel({}, 1, this);
    m_title->setObjectName(QStringLiteral("conversationTitle"));
    theme::setTextStyle(m_title, theme::TextStyle::TitleMedium);
    m_preview = new ElidedLabel({}, 1, this);
    m_preview->setObjectName(QStringLiteral("conversationPreview"));
    m_preview->setColor(theme::kMutedText);
    texts->addWidget(m_title);
    texts->addWidget(m_preview);
    row->addLayout(texts, 1);

    // When the last message came, as the chat's own bubbles say it.
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("conversationTime"));
    m_time->setTextFormat(Qt::PlainText);
    theme::setRole(m_time, "muted");
    row->addWidget(m_time, 0, Qt::AlignTop);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(20);
    row->addWidget(m_badge);

    m_assignButton = new QToolButton(this);
    m_assignButton->setObjectName(QStringLiteral("assignStaffButton"));
    m_assignButton->setToolTip(QStringLiteral("分派客服"));
    m_assignButton->setAccessibleName(QStringLiteral("分派客服"));
    m_assignButton->setIcon(lineIcon(LineIcon::Person, theme::kText));
    m_assignButton->setIconSize(QSize(18, 18));
    m_assignButton->setAutoRaise(true);
    // Reads `m_conversation` at the click, so a card that was filled again assigns the
    // conversation it shows now.
    connect(m_assignButton, &QToolButton::clicked, this, [this] { m_assign(m_conversation); });
    row->addWidget(m_assignButton);
}

void ConversationCard::setConversation(const QJsonObject& conversation, bool owner) {
    m_conversation = conversation;
    m_owner = owner;
    const QString title = conversationTitle(conversation);
    m_title->setText(title);
    m_preview->setText(conversationPreview(conversation));
    // Without a time to show, the label is hidden rather than left as an empty gap in the row.
    const QString time = peopleTime(conversation.value(QStringLiteral("last_message_at")));
    m_time->setText(time);
    m_time->setVisible(!time.isEmpty());
    // A missing or non-numeric count becomes 0, which hides the badge.
    const int unread = conversation.value(QStringLiteral("unread_count")).toInt(0);
    m_badge->setVisible(unread > 0);
    m_badge->setText(QString::number(unread));
    m_assignButton->setVisible(owner);
    setAccessibleName(unread > 0 ? QStringLiteral("%1，%2 条未读").arg(title).arg(unread) : title);
}

void ConversationCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed.start();
    QFrame::mousePressEvent(event);
}

void ConversationCard::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only if the left button was pressed on this card before and is released
    // inside it, so dragging off the card cancels. The timer may keep running after that; the next
    // left press restarts it.
    if (event->button() != Qt::LeftButton || !m_pressed.isValid() ||
        !rect().contains(event->position().toPoint())) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // Must be read before `invalidate`, as an invalid timer has no defined elapsed time.
    // Invalidating then keeps a further release without a new press from triggering anything.
    const bool longPress = m_pressed.elapsed() >= kLongPressMs;
    m_pressed.invalidate();
    // A long press by someone who is not an owner does nothing at all; it does not fall back to
    // opening.
    if (!longPress)
        m_open(m_conversation);
    else if (m_owner)
        m_assign(m_conversation);
}

void ConversationCard::keyPressEvent(QKeyEvent* event) {
    // Keys have no long press: they open the conversation for owners too, who assign through the
    // button instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        m_open(m_conversation);
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace yvn
