/*
 * Shows the user held in HomePageState and offers logout. The constructor builds the widgets once;
 * after that, the state's changed signal drives refresh(), which rewrites the texts and the button
 * from the current state. The card keeps no copy of the user, only a reference to the state, so
 * the state must outlive the card.
 */
#include "profile/account_card.h"

#include "state/home_page_state.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

AccountCard::AccountCard(HomePageState& state, bool showConnection, QWidget* parent)
    : QFrame(parent), m_state(state), m_showConnection(showConnection), m_name(new QLabel(this)),
      m_account(new QLabel(this)), m_logout(new QToolButton(this)) {
    setObjectName(QStringLiteral("accountCard"));
    setProperty("card", true);
    auto* avatar = new QLabel(this);
    avatar->setPixmap(lineIcon(LineIcon::Person, theme::kPrimary).pixmap(28, 28));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, "avatar");
    // The name and the account are the server's text.
    m_name->setTextFormat(Qt::PlainText);
    m_account->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("accountName"));
    theme::setTextStyle(m_name, theme::TextStyle::TitleMedium);
    // A long name wraps instead of widening the page.
    m_name->setWordWrap(true);
    m_account->setObjectName(QStringLiteral("accountLine"));
    theme::setTextStyle(m_account, theme::TextStyle::BodyMedium);
    m_account->setWordWrap(true);

    const QString logoutText = QStringLiteral("退出登录");
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    m_logout->setIcon(lineIcon(LineIcon::Logout, theme::kText));
    m_logout->setIconSize(QSize(22, 22));
    // The button shows only an icon, so the tooltip and the accessible name carry its meaning.
    m_logout->setToolTip(logoutText);
    m_logout->setAccessibleName(logoutText);
    m_logout->setCursor(Qt::PointingHandCursor);
    connect(m_logout, &QToolButton::clicked, this, m_state._starter(&HomePageState::_logout));

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(m_name);
    text->addWidget(m_account);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(avatar);
    // The text column takes the spare width, which keeps the logout button at the right edge.
    row->addLayout(text, 1);
    row->addWidget(m_logout);

    connect(&m_state, &HomePageState::changed, this, &AccountCard::refresh);
    // The signal reports later changes only, so the first texts have to be filled in here.
    refresh();
}

void AccountCard::refresh() {
    // Without a user, the empty object yields an empty name and a bare "@" line instead of leaving
    // the previous user's text on screen.
    const QJsonObject user = m_state._user.value_or(QJsonObject());
    m_name->setText(user.value(QStringLiteral("display_name")).toString());
    QString line = QStringLiteral("@") + user.value(QStringLiteral("username")).toString();
    if (m_showConnection)
        line += QStringLiteral(" · ") + m_state._connectionStatus;
    m_account->setText(line);
    // Logout depends on the session token, not on the user record, so it can be enabled while the
    // name is still empty.
    m_logout->setEnabled(m_state._token.has_value());
}

} // namespace yvn
