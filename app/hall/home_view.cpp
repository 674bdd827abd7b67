/*
 * Builds the home page once as a scrolling column and then keeps it in step with HomePageState.
 * Data flows one way: the state signals a change, refresh adjusts visibility and the grid's
 * selection, and refreshPolicies swaps only the policy cards that differ. Clicks go the other way,
 * into the state as navigation or a load. The list last drawn is remembered beside the signed-in
 * flag, because both decide whether a card can stay.
 */
#include "hall/home_view.h"

#include "hall/service_categories_grid.h"
#include "state/home_page_state.h"
#include "state/section_headers.h"
#include "ui/kai_font.h"
#include "ui/line_icon.h"
#include "ui/list_failure_card.h"
#include "ui/section_header.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"
#include "ui/wrapping_row_layout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr int kLatestPolicies = 5;

QWidget* banner(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("homeBanner"));
    auto* slogan = new QLabel(QStringLiteral("查政策、找服务就找Yorvane"), panel);
    slogan->setObjectName(QStringLiteral("homeSlogan"));
    // Wraps rather than hold the whole page wider than a narrow window.
    slogan->setWordWrap(true);
    QFont font = theme::kaiFont();
    font.setPointSizeF(25);
    font.setWeight(QFont::Medium);
    slogan->setFont(font);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 22, 20, 22);
    layout->addWidget(slogan);
    return panel;
}

QPushButton* shortcut(const QString& text, LineIcon icon, const char* name, QWidget* parent) {
    auto* button = new QPushButton(lineIcon(icon, theme::kOnPrimaryContainer), text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Both layouts start without an owner. The column is adopted by the content widget, and the policy
// layout by the column when it is added further down.
HomeView::HomeView(HomePageState& state, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_column(new QVBoxLayout), m_policies(new QVBoxLayout) {
    setObjectName(QStringLiteral("homeView"));
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    content->setLayout(m_column);
    m_column->setSpacing(10);
    // The click handlers keep this handle and test it first, so a click does nothing once the
    // state is gone.
    auto alive = state._alive();

    auto* shortcuts = new QWidget(content);
    auto* flow =
        new WrappingRowLayout(shortcuts, 8, 8, WrappingRowLayout::NaturalWidth::WidestItem);
    QPushButton* policies =
        shortcut(QStringLiteral("查政策"), LineIcon::Article, "homePoliciesShortcut", shortcuts);
    connect(policies, &QPushButton::clicked, this, [alive] {
        if (alive)
            alive->_selectNav(NavPolicies);
    });
    QPushButton* services =
        shortcut(QStringLiteral("找服务"), LineIcon::Storefront, "homeServicesShortcut", shortcuts);
    connect(services, &QPushButton::clicked, this, [alive] {
        if (alive)
            alive->_selectNav(NavServices);
    });
    m_trades =
        shortcut(QStringLiteral("看交易"), LineIcon::Receipt, "homeTradesShortcut", shortcuts);
    connect(m_trades, &QPushButton::clicked, this, [alive] {
        if (alive)
            alive->_selectNav(NavAccount, true);
    });
    flow->addWidget(policies);
    flow->addWidget(services);
    flow->addWidget(m_trades);

    // Choosing a category switches to the services page before the load starts, so the user is
    // already there while the list is being fetched.
    m_grid = new ServiceCategoriesGrid(
        state._serviceCategory,
        state._starterTaking<const QString&>([](HomePageState& s, const QString& name) {
            s._update([&] { s._navIndex = NavServices; });
            return s._loadServices(HomePageState::ListLoad::withCategory(name));
        }),
        state._starter(&HomePageState::_showServiceCategories), content);

    auto* all = new QPushButton(QStringLiteral("查看全部"), content);
    all->setObjectName(QStringLiteral("homeAllPoliciesButton"));
    all->setAccessibleName(all->text());
    all->setProperty("flat", true);
    connect(all, &QPushButton::clicked, this, [alive] {
        if (alive)
            alive->_selectNav(NavPolicies);
    });

    m_progress = thinProgress(content, "homePoliciesProgress");
    m_empty = new QLabel(QStringLiteral("暂无已发布政策"), content);
    m_empty->setObjectName(QStringLiteral("homePoliciesEmpty"));
    m_policies->setSpacing(0);

    m_column->addWidget(banner(content));
    m_column->addWidget(shortcuts);
    m_column->addWidget(sectionHeader(state, QStringLiteral("服务类别"), content));
    m_column->addWidget(m_grid);
    // The button built above goes into the header as its trailing widget, which is why it is not
    // added to the column itself.
    m_column->addWidget(sectionHeader(state, QStringLiteral("最新政策"), content, all));
    m_column->addWidget(m_progress);
    m_column->addWidget(m_empty);
    m_column->addLayout(m_policies);
    m_column->addStretch();
    // The scroll area takes ownership of the content here; until now it had no parent.
    setWidget(content);

    // This has to stay at the end, because refresh uses the grid, the labels and the progress bar
    // without checking that they exist. The direct call covers the state as it is now, before any
    // signal.
    connect(&state, &HomePageState::changed, this, &HomeView::refresh);
    refresh();
}

void HomeView::refresh() {
    const HomePageState& s = m_state;
    m_trades->setVisible(s._token.has_value());
    m_grid->setSelectedCategory(s._serviceCategory);
    m_progress->setVisible(s._contentLoading);
    syncListFailure(m_failure, m_column, m_progress, s._contentError, !s._content.isEmpty(),
                    m_state._starter([](HomePageState& s) { return s._loadContent(); }));
    // All three conditions are needed: without the first two, a load that is still running or has
    // failed would be announced as having no policies.
    m_empty->setVisible(!s._contentLoading && !s._contentError && s._content.isEmpty());
    refreshPolicies();
}

// Updates the cards by position. Between calls the layout holds one card for each entry of
// m_shown, and the loop relies on that to match indexes with cards.
void HomeView::refreshPolicies() {
    const bool guest = !m_state._token;
    // A shorter list is taken whole, so wanted holds between zero and five items.
    const QList<QJsonObject> wanted = m_state._content.mid(0, kLatestPolicies);
    // Runs on each change of the state, so it stops here when neither the leading policies nor the
    // login differ.
    if (wanted == m_shown && guest == m_shownGuest)
        return;
    // Keep the cards whose item is unchanged at the same place; rebuild only the others.
    for (int i = 0; i < kLatestPolicies; ++i) {
        // With A, B, C shown and A, X, C, D wanted, places 0 and 2 stay, place 1 is replaced and D
        // is appended. A new item at the front shifts the others, so they are rebuilt too. Signing
        // in or out keeps none.
        const bool keep = i < wanted.size() && i < m_shown.size() && wanted[i] == m_shown[i] &&
                          guest == m_shownGuest;
        if (keep)
            continue;
        if (i < m_policies->count()) {
            QLayoutItem* old = m_policies->itemAt(i);
            if (i < wanted.size()) {
                QWidget* card = m_state._policyCard(wanted[i]);
                // The layout hands back the old item without deleting it or its widget, so both
                // are deleted here.
                QLayoutItem* replaced = m_policies->replaceWidget(old->widget(), card);
                delete replaced->widget();
                delete replaced;
            }
        } else if (i < wanted.size()) {
            // Places are visited in ascending order, so the count equals i here and appending puts
            // the card at the right index.
            m_policies->addWidget(m_state._policyCard(wanted[i]));
        }
    }
    // Removes surplus cards from the end: with five shown and two wanted, the last three go.
    // Taking an item out of a layout does not delete its widget.
    while (m_policies->count() > wanted.size()) {
        QLayoutItem* extra = m_policies->takeAt(m_policies->count() - 1);
        delete extra->widget();
        delete extra;
    }
    // Recorded last, because the loop above still compares against the previous list and login.
    m_shown = wanted;
    m_shownGuest = guest;
}

QWidget* HomePageState::_homePage() {
    return new HomeView(*this);
}

} // namespace yvn
