/*
 * Shows the conversation list as a scrollable page that reads everything from the shared
 * HomePageState and keeps no list of its own. The constructor builds the header, the empty line
 * and the place for the cards once, then runs refresh, which runs again on each change the state
 * signals. Refresh sets what the user's role may see and has m_cards match its cards to the
 * state's conversations. Clicks and pulls go back to the state as its own operations, whose
 * results return through the same signal.
 */
#include "chat/conversations_view.h"

#include "chat/chat_rules.h"
#include "chat/conversation_card.h"
#include "state/home_page_state.h"
#include "ui/line_icon.h"
#include "ui/pull_refresh.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

ConversationsView::ConversationsView(HomePageState& state, QWidget* parent)
    : QScrollArea(parent), m_state(state) {
    setObjectName(QStringLiteral("conversationsPage"));
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("conversationsContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 20, 24, 20);
    m_column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_assignHint = new QLabel(content);
    m_assignHint->setObjectName(QStringLiteral("assignHint"));
    m_assignHint->setPixmap(lineIcon(LineIcon::Person, theme::kText).pixmap(22));
    m_assignHint->setToolTip(QStringLiteral("长按会话可分派或收回客服"));
    m_assignHint->setAccessibleName(m_assignHint->toolTip());
    auto* title = new QLabel(QStringLiteral("消息"), content);
    title->setObjectName(QStringLiteral("conversationsTitle"));
    theme::setTextStyle(title, theme::TextStyle::HeadlineLarge);
    m_contact = new QToolButton(content);
    m_contact->setObjectName(QStringLiteral("contactProviderButton"));
    m_contact->setToolTip(QStringLiteral("联系服务方"));
    m_contact->setAccessibleName(QStringLiteral("联系服务方"));
    m_contact->setIcon(lineIcon(LineIcon::ChatBubble, theme::kText));
    m_contact->setIconSize(QSize(22, 22));
    m_contact->setAutoRaise(true);
    connect(m_contact, &QToolButton::clicked, this,
            state._starter(&HomePageState::_chooseProviderConversation));
    header->addWidget(m_assignHint);
    // The title takes the spare width, so the contact button stays at the right edge even when the
    // hint before it is hidden.
    header->addWidget(title, 1);
    header->addWidget(m_contact);
    m_column->addLayout(header);

    m_empty = new QLabel(QStringLiteral("还没有会话。可以从服务卡片联系机构。"), content);
    m_empty->setObjectName(QStringLiteral("conversationsEmpty"));
    m_empty->setWordWrap(true);
    m_column->addWidget(m_empty);
    // Takes the height left over, so a short list stays at the top. The header is item 0 and the
    // empty line item 1, so cards placed from 2 push this stretch down.
    m_column->addStretch(1);
    // Cards follow the server's order below the header and the empty line.
    m_cards.place(m_column, 2);
    // Must come before the first refresh, which gives new cards widget() as their parent; until
    // this call that is null.
    setWidget(content);

    // A failed pull leaves the list as it was, without a message.
    new PullRefresh(this, state._quietStarter(&HomePageState::_loadConversations));
    connect(&state, &HomePageState::changed, this, &ConversationsView::refresh);
    // The signal only tells of later changes, so what the state holds already is shown here.
    refresh();
}

void ConversationsView::refresh() {
    const HomePageState& s = m_state;
    // Read anew on each refresh and handed to the cards below, so a change of user reaches the
    // hint and the cards together.
    const bool owner = isInstitutionOwner(s._user);
    m_assignHint->setVisible(owner);
    m_contact->setVisible(isCustomer(s._user));
    m_empty->setVisible(s._conversations.isEmpty());

    m_cards.sync(
        s._conversations,
        [this](const QJsonObject&) {
            // The card is made without its conversation, which the last function fills in. Both
            // callbacks receive the conversation when they run instead of capturing one, so a
            // reused card does not act on old data.
            return new ConversationCard(m_state._quietStarterTaking<const QJsonObject&>(
                                            [](HomePageState& s, const QJsonObject& chosen) {
                                                return s._openConversation(chosen);
                                            }),
                                        m_state._quietStarterTaking<const QJsonObject&>(
                                            [](HomePageState& s, const QJsonObject& chosen) {
                                                return s._assignStaff(
                                                    QStringLiteral("conversation"),
                                                    chosen.value(QStringLiteral("id")).toInteger());
                                            }),
                                        widget());
        },
        [owner](ConversationCard* card, const QJsonObject& conversation) {
            card->setConversation(conversation, owner);
        });
}

QWidget* HomePageState::_conversationsPage() {
    // Made without a parent, so the caller has to place it in a widget or delete it.
    return new ConversationsView(*this);
}

} // namespace yvn
