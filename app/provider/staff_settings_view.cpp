/*
 * Builds a scrolling column of cards for the signed-in staff member: identity with logout, account
 * rows, background and update. The cards are laid out once in the constructor, and which of them
 * appear depends on the callbacks filled in AccountEntries. Afterwards only the name changes: the
 * state's changed signal runs refresh, which reads the user again. The view keeps a reference to
 * the state, so the state must outlive it.
 */
#include "provider/staff_settings_view.h"

#include "look/background_settings.h"
#include "provider/workbench_card.h"
#include "state/home_page_state.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Sets the same "card" property that WorkbenchCard sets on itself, for frames that hold free
// content instead of a title and subtitle.
QFrame* card(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setProperty("card", true);
    return frame;
}

} // namespace

StaffSettingsView::StaffSettingsView(HomePageState& state, AccountEntries entries, QWidget* parent)
    : QScrollArea(parent), m_state(state) {
    setObjectName(QStringLiteral("staffSettingsModule"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    QFrame* who = card(content, "staffAccountCard");
    auto* whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(16, 12, 8, 12);
    auto* icon = new QLabel(who);
    icon->setPixmap(lineIcon(LineIcon::SupportAgent, theme::kPrimary).pixmap(28, 28));
    m_name = new QLabel(who);
    m_name->setObjectName(QStringLiteral("staffName"));
    // The name comes from the user record; plain text keeps any markup in it from being rendered.
    m_name->setTextFormat(Qt::PlainText);
    theme::setTextStyle(m_name, theme::TextStyle::TitleMedium);
    auto* role = new QLabel(QStringLiteral("机构客服 · 咨询与订单跟进"), who);
    theme::setTextStyle(role, theme::TextStyle::BodySmall);
    auto* text = new QVBoxLayout;
    text->addWidget(m_name);
    text->addWidget(role);
    QToolButton* logout = workbenchToolButton(LineIcon::Chevron, QStringLiteral("退出登录"),
                                              "staffLogoutButton", who);
    // Replaces the chevron the helper was given, so this is the icon the button shows.
    logout->setIcon(lineIcon(LineIcon::Logout, theme::kText));
    connect(logout, &QToolButton::clicked, this, state._starter(&HomePageState::_logout));
    whoRow->addWidget(icon);
    // The stretch gives the texts the spare width and pushes the logout button to the right edge.
    whoRow->addLayout(text, 1);
    whoRow->addWidget(logout);
    column->addWidget(who);

    // settingRow makes the rows, so without it the whole card is left out. With it, a row still
    // appears only if its own callback is set.
    if (entries.settingRow) {
        QFrame* account = card(content, "staffSecurityCard");
        auto* rows = new QVBoxLayout(account);
        if (entries.changePassword)
            rows->addWidget(
                entries.settingRow(account, QStringLiteral("修改密码"), entries.changePassword));
        if (entries.manageSessions)
            rows->addWidget(
                entries.settingRow(account, QStringLiteral("登录设备"), entries.manageSessions));
        // A block a staff member set must stay liftable from their own settings.
        if (entries.manageBlocks)
            rows->addWidget(
                entries.settingRow(account, QStringLiteral("屏蔽名单"), entries.manageBlocks));
        column->addWidget(account);
    }
    column->addWidget(new BackgroundSettings(content));
    if (entries.updateTile) {
        QFrame* update = card(content, "staffUpdateCard");
        auto* inside = new QVBoxLayout(update);
        inside->addWidget(entries.updateTile(update));
        column->addWidget(update);
    }
    // Takes the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
    setWidget(content);
    connect(&state, &HomePageState::changed, this, &StaffSettingsView::refresh);
    // The signal reports later changes only; without this call the name would stay blank until the
    // next one.
    refresh();
}

void StaffSettingsView::refresh() {
    // With no user, value_or supplies an empty object and the label becomes empty.
    m_name->setText(
        m_state._user.value_or(QJsonObject()).value(QStringLiteral("display_name")).toString());
}

} // namespace yvn
