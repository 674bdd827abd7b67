/*
 * Builds the institution's settings page and keeps its two profile cards current. The constructor
 * lays out every entry once, leaving out those for which the caller supplied no function. Clicks
 * go either to coroutines of the page state or to the functions in the account entries. On each
 * changed signal, refresh() rewrites the texts of the qualification and location cards from the
 * loaded profile; the rest is not touched again by this class.
 */
#include "provider/provider_settings_view.h"

#include "look/background_settings.h"
#include "profile/account_card.h"
#include "provider/workbench_card.h"
#include "state/home_page_state.h"
#include "ui/pull_refresh.h"
#include "ui/status_words.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The action must not be empty, because calling an empty std::function throws; the callers below
// test it first. The button is its own connection context, so the action is released with it.
QPushButton* entryButton(const QString& text, const char* name, std::function<void()> action,
                         QWidget* parent, bool flat = false) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // Set only for a flat button, so the others carry no such property.
    if (flat)
        button->setProperty("flat", true);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

} // namespace

// The entries decide which optional cards and buttons exist for the lifetime of the view; a
// function supplied later would not add one.
ProviderSettingsView::ProviderSettingsView(HomePageState& state, AccountEntries entries,
                                           QWidget* parent)
    : QScrollArea(parent), m_state(state) {
    setObjectName(QStringLiteral("providerSettingsModule"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    auto* staff =
        new WorkbenchCard(QStringLiteral("staffEntryCard"), LineIcon::SupportAgent, true, content);
    staff->setTitle(QStringLiteral("客服人员"));
    staff->setSubtitle(QStringLiteral("独立账号，负责咨询和订单跟进"));
    connect(staff, &WorkbenchCard::activated, this,
            state._starter(&HomePageState::_manageInstitutionStaff));
    column->addWidget(staff);

    auto* heading = new QLabel(QStringLiteral("机构资料"), content);
    theme::setTextStyle(heading, theme::TextStyle::TitleMedium);
    column->addWidget(heading);
    // Adds a card only when there is an action behind it, so a missing entry leaves no dead card.
    // The lambda refers to locals of the constructor and must not outlive it; the connection keeps
    // its own copy of the action.
    const auto entryCard = [&](const QString& name, const QString& title,
                               const std::function<void()>& action) {
        if (!action)
            return;
        auto* card = new WorkbenchCard(name, LineIcon::Document, true, content);
        card->setTitle(title);
        card->setSubtitle(QString());
        connect(card, &WorkbenchCard::activated, this, action);
        column->addWidget(card);
    };
    entryCard(QStringLiteral("privacyRequestsCard"), QStringLiteral("个人信息与账号申请"),
              entries.privacyRequests);
    entryCard(QStringLiteral("myReportsCard"), QStringLiteral("投诉与申诉"), entries.myReports);

    // Title and subtitle are left to refresh(). A click on the card itself is not connected; only
    // the shield button starts a submission.
    m_qualification =
        new WorkbenchCard(QStringLiteral("qualificationCard"), std::nullopt, false, content);
    QToolButton* submit = m_qualification->addAction(
        LineIcon::Shield, QStringLiteral("提交或更新资质"), "submitQualificationButton");
    connect(submit, &QToolButton::clicked, this,
            state._starter(&HomePageState::_submitProviderQualification));
    column->addWidget(m_qualification);

    // Only the title depends on the profile, as it names the city; the subtitle is set here for
    // good.
    m_location =
        new WorkbenchCard(QStringLiteral("locationCard"), LineIcon::LocationPin, true, content);
    m_location->setSubtitle(QStringLiteral("填写服务范围，方便客户按城市找到你"));
    connect(m_location, &WorkbenchCard::activated, this,
            state._starter(&HomePageState::_editProviderLocation));
    column->addWidget(m_location);

    column->addWidget(state._sectionHeader(QStringLiteral("账号与安全")));
    column->addWidget(new AccountCard(state, true, content));
    column->addWidget(new BackgroundSettings(content));
    // The tile comes from a builder function, called once with the card as parent, and the card is
    // created only when that builder exists.
    if (entries.updateTile) {
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("providerUpdateCard"));
        card->setProperty("card", true);
        auto* inside = new QVBoxLayout(card);
        inside->addWidget(entries.updateTile(card));
        column->addWidget(card);
    }
    // Each button is added only if its function is present, so with just changePassword and
    // deactivate supplied the two stand next to each other without a gap.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (entries.changePassword)
        buttons->addWidget(entryButton(QStringLiteral("修改密码"), "changePasswordButton",
                                       entries.changePassword, content));
    if (entries.manageSessions)
        buttons->addWidget(entryButton(QStringLiteral("设备会话"), "manageSessionsButton",
                                       entries.manageSessions, content));
    if (entries.manageBlocks)
        buttons->addWidget(entryButton(QStringLiteral("屏蔽名单"), "manageBlocksButton",
                                       entries.manageBlocks, content));
    // The last argument makes this button flat, which sets it apart from the three before it.
    if (entries.deactivate)
        buttons->addWidget(entryButton(QStringLiteral("停用账号"), "deactivateAccountButton",
                                       entries.deactivate, content, true));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    setWidget(content);

    // The load of the services also fetches the profile, which is what this page shows, so pulling
    // here refreshes both modules.
    new PullRefresh(this, state._starter(&HomePageState::_loadProviderServices));
    connect(&state, &HomePageState::changed, this, &ProviderSettingsView::refresh);
    // Needed because both cards are still without a title, and the profile may have been loaded
    // long before this view was built.
    refresh();
}

// Needs both card pointers, so the constructor connects and calls it only after creating them. An
// empty profile is valid input and gives the fallback texts.
void ProviderSettingsView::refresh() {
    const QJsonObject& profile = m_state._providerProfile;
    const QJsonValue status = profile.value(QStringLiteral("qualification_status"));
    // A missing, null or non-text status counts as "unsubmitted", which is therefore also the
    // wording before the first profile arrives.
    m_qualification->setTitle(QStringLiteral("资质状态：") +
                              statusWord(StatusSet::Review, status.isString()
                                                                ? status.toString()
                                                                : QStringLiteral("unsubmitted")));
    const QString note = profile.value(QStringLiteral("review_note")).toString();
    // A review note takes the place of the general explanation, which returns as soon as the note
    // is empty.
    m_qualification->setSubtitle(
        note.isEmpty()
            ? QStringLiteral("服务项目需经运营审核后公开展示。可上传营业执照和资质资料。")
            : note);
    // Missing and non-text values become empty text, so they read "所在城市：未填写" just like an empty
    // city; "杭州" gives "所在城市：杭州".
    const QString city = profile.value(QStringLiteral("city")).toString();
    m_location->setTitle(QStringLiteral("所在城市：") +
                         (city.isEmpty() ? QStringLiteral("未填写") : city));
}

} // namespace yvn
