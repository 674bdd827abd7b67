/*
 * Builds the policy page and mirrors HomePageState into it. Searching, picking a chip, asking for
 * more and pulling to refresh all start the same content load with different arguments. The result
 * comes back through the state's changed signal, on which refresh updates the chips, the list, the
 * progress bar and the labels. The selected category and the loaded items are therefore read from
 * the state and not from the widget that was clicked.
 */
#include "hall/policies_view.h"

#include "hall/fitted_list_view.h"
#include "hall/hall_vocabulary.h"
#include "hall/policy_card_delegate.h"
#include "hall/policy_list_model.h"
#include "state/home_page_state.h"
#include "ui/line_icon.h"
#include "ui/list_failure_card.h"
#include "ui/pull_refresh.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"
#include "ui/wrapping_row_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

PoliciesView::PoliciesView(HomePageState& state, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_column(new QVBoxLayout) {
    setObjectName(QStringLiteral("policiesPage"));
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("policiesContent"));
    content->setLayout(m_column);
    m_column->setSpacing(8);

    // Starts with the query the state already holds, so a newly built page shows the search in
    // force. Refresh does not write to the field, so text being typed survives a change of the
    // state.
    m_search = new QLineEdit(state._contentQuery, content);
    m_search->setObjectName(QStringLiteral("policySearchField"));
    m_search->setAccessibleName(QStringLiteral("搜索政策资讯"));
    m_search->setPlaceholderText(QStringLiteral("搜索政策资讯"));
    // The page's search field for Ctrl+F (see PageFrame); F5 reloads the list it searches.
    m_search->setProperty("pageSearch", true);
    m_search->setToolTip(QStringLiteral("搜索政策资讯（Ctrl+F），F5 刷新列表"));
    m_search->addAction(lineIcon(LineIcon::Search, theme::kMutedText), QLineEdit::LeadingPosition);
    // The text is read when Return is pressed, not when the connection is made.
    connect(m_search, &QLineEdit::returnPressed, this, state._starter([this](HomePageState& s) {
        return s._loadContent(HomePageState::ListLoad::withQuery(m_search->text()));
    }));

    // Both reminder buttons sit in one row widget, so refresh can show or hide them with a single
    // call.
    m_reminderRow = new QWidget(content);
    auto* settings = new QPushButton(lineIcon(LineIcon::Bell, theme::kPrimary),
                                     QStringLiteral("提醒设置"), m_reminderRow);
    settings->setObjectName(QStringLiteral("policyReminderSettingsButton"));
    settings->setAccessibleName(settings->text());
    settings->setProperty("flat", true);
    connect(settings, &QPushButton::clicked, this,
            state._starter(&HomePageState::_policyReminderSettings));
    auto* reminders = new QPushButton(QStringLiteral("我的政策提醒"), m_reminderRow);
    reminders->setObjectName(QStringLiteral("policyRemindersButton"));
    reminders->setAccessibleName(reminders->text());
    reminders->setProperty("flat", true);
    connect(reminders, &QPushButton::clicked, this,
            state._starter(&HomePageState::_showPolicyReminders));
    auto* reminderLayout = new QHBoxLayout(m_reminderRow);
    reminderLayout->setContentsMargins(0, 0, 0, 0);
    reminderLayout->addWidget(settings);
    reminderLayout->addWidget(reminders);
    reminderLayout->addStretch();

    auto* chipRow = new QWidget(content);
    chipRow->setObjectName(QStringLiteral("policyCategoryChips"));
    auto* chips = new WrappingRowLayout(chipRow, 8, 8, WrappingRowLayout::NaturalWidth::WidestItem);
    // The extra first entry shifts the rest by one: chip 1 is the first of policyCategories().
    const QStringList names = QStringList{QStringLiteral("全部")} + policyCategories();
    for (int i = 0; i < names.size(); ++i) {
        // An empty category means no filter. The label of chip 0 is display text and must not be
        // sent as a category name.
        const QString category = i == 0 ? QString() : names[i];
        QPushButton* chip = makeChip(names[i], chipRow, "policyCategoryChip");
        // The category is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(chip, &QPushButton::clicked, this, state._starter([category](HomePageState& s) {
            return s._loadContent(HomePageState::ListLoad::withCategory(category));
        }));
        chips->addWidget(chip);
        // Kept in the order of the names, since refresh recognises the unfiltered chip by its
        // index 0.
        m_chips.append(chip);
    }

    m_progress = thinProgress(content, "policiesProgress");
    m_empty = new QLabel(QStringLiteral("暂无相关政策，可清除筛选或切换全国查看。"), content);
    m_empty->setObjectName(QStringLiteral("policiesEmpty"));
    m_empty->setWordWrap(true);

    m_model = new PolicyListModel(this);
    m_list = new FittedListView(content);
    m_list->setObjectName(QStringLiteral("policyList"));
    m_list->setAccessibleName(QStringLiteral("政策"));
    m_list->setSpacing(0);
    // A view does not take ownership of its delegate, so the list is passed as the parent to have
    // it deleted along with the list.
    m_list->setItemDelegate(new PolicyCardDelegate(m_list));
    m_list->setVaryingRowHeights(true);
    m_list->setModel(m_model);
    // The policy is looked up in the model when the row is chosen, so it matches the list as shown
    // at that moment.
    connect(m_list, &FittedListView::rowChosen, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_state._start(m_state._showArticle(m_model->item(index.row())));
    });

    m_more = new QPushButton(QStringLiteral("继续加载政策"), content);
    m_more->setObjectName(QStringLiteral("policiesMoreButton"));
    m_more->setAccessibleName(m_more->text());
    m_more->setProperty("flat", true);
    connect(m_more, &QPushButton::clicked, this, state._starter([](HomePageState& s) {
        return s._loadContent(HomePageState::ListLoad::nextPage());
    }));
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("policiesCount"));
    theme::setRole(m_count, "muted");

    m_column->addWidget(mutedNote(QStringLiteral("政策推送提醒工具，辅助您快速发现政府新公示。"),
                                  content, "policiesIntro"));
    m_column->addWidget(m_search);
    m_column->addWidget(m_reminderRow);
    m_column->addWidget(chipRow);
    m_column->addWidget(m_progress);
    m_column->addWidget(m_empty);
    m_column->addWidget(m_list);
    m_column->addWidget(m_more, 0, Qt::AlignHCenter);
    m_column->addWidget(m_count, 0, Qt::AlignHCenter);
    m_column->addStretch();
    // From here on the scroll area owns the content widget, which was created without a parent.
    setWidget(content);

    new PullRefresh(this, state._starter([](HomePageState& s) { return s._loadContent(); }));
    // Connected after the widgets are built, because refresh uses them without null checks. The
    // direct call then shows the current state without waiting for a signal.
    connect(&state, &HomePageState::changed, this, &PoliciesView::refresh);
    refresh();
}

void PoliciesView::refresh() {
    const HomePageState& s = m_state;
    // Reminders are offered only while a login token is present.
    m_reminderRow->setVisible(s._token.has_value());
    for (int i = 0; i < m_chips.size(); ++i) {
        // An empty category selects chip 0; otherwise the chip whose label equals the category is
        // selected, so labels and category names must stay identical. Going through all chips also
        // clears the previous choice.
        const bool selected =
            i == 0 ? s._contentCategory.isEmpty() : m_chips[i]->text() == s._contentCategory;
        m_chips[i]->setChecked(selected);
    }
    m_progress->setVisible(s._contentLoading);

    syncListFailure(m_failure, m_column, m_progress, s._contentError, !s._content.isEmpty(),
                    m_state._starter([](HomePageState& s) { return s._loadContent(); }), true);

    m_model->sync(s._content, !s._token);
    // Shown only after a load has ended without error and without items, so waiting or failing is
    // not mistaken for an empty result.
    m_empty->setVisible(!s._contentLoading && !s._contentError && s._content.isEmpty());
    m_more->setVisible(s._contentHasMore);
    // While a load runs the button stays in place but is disabled, so repeated clicks cannot
    // request further pages and the layout does not jump.
    m_more->setEnabled(!s._contentLoading);
    m_count->setVisible(!s._content.isEmpty());
    // Counts the items loaded so far, not the total available: with 20 loaded it reads "已显示 20
    // 条政策".
    m_count->setText(QStringLiteral("已显示 %1 条政策").arg(s._content.size()));
}

// The view is returned without a parent, so the caller has to place it in a widget that will own
// it.
QWidget* HomePageState::_policiesPage() {
    return new PoliciesView(*this);
}

} // namespace yvn
