/*
 * Builds the scrolling page of the service hall and keeps it in step with the shared page state.
 * The constructor creates the widgets once and wires their actions to coroutines started on the
 * state; these change the state, whose changed signal leads back to refresh(). That method copies
 * the loaded services, filters, loading flag and error into the existing widgets, with the model
 * grouping services by institution for the list. The view holds a plain reference to the state, so
 * the state must outlive it.
 */
#include "hall/services_view.h"

#include "hall/fitted_list_view.h"
#include "hall/hall_vocabulary.h"
#include "hall/institution_card_delegate.h"
#include "hall/institution_group_model.h"
#include "hall/service_hall_header.h"
#include "state/home_page_state.h"
#include "state/section_headers.h"
#include "ui/line_icon.h"
#include "ui/list_failure_card.h"
#include "ui/pull_refresh.h"
#include "ui/section_header.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

ServicesView::ServicesView(HomePageState& state, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_column(new QVBoxLayout), m_model(nullptr) {
    setObjectName(QStringLiteral("servicesPage"));
    setWidgetResizable(true);
    // Created without a parent; setWidget() below hands it to the scroll area, and setLayout()
    // makes it the owner of m_column.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("servicesContent"));
    content->setLayout(m_column);
    m_column->setSpacing(8);

    auto alive = state._alive();
    // The header receives starting values and callbacks. A search or a chosen category goes
    // through _loadServices, and the result returns by way of refresh().
    m_header = new ServiceHallHeader(
        state._region, state._serviceCategory, state._search,
        state._starter(&HomePageState::_showCityPicker),
        state._starter(&HomePageState::_showServiceCategories),
        state._starterTaking<const QString&>([](HomePageState& s, const QString& text) {
            return s._loadServices(HomePageState::ListLoad::withQuery(text));
        }),
        state._starterTaking<const QString&>([](HomePageState& s, const QString& name) {
            return s._loadServices(HomePageState::ListLoad::withCategory(name));
        }),
        content);
    m_section = sectionHeader(state, QStringLiteral("服务机构"), content);
    m_progress = thinProgress(content, "servicesProgress");

    // The icon, text, hint and button share one parent, so refresh() shows or hides the whole
    // empty notice with a single call.
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("servicesEmpty"));
    auto* emptyIcon = new QLabel(m_empty);
    emptyIcon->setPixmap(lineIcon(LineIcon::Storefront, theme::kMutedText).pixmap(40, 40));
    auto* emptyText = new QLabel(QStringLiteral("暂无符合条件的机构"), m_empty);
    emptyText->setObjectName(QStringLiteral("servicesEmptyText"));
    m_emptyHint = new QLabel(QStringLiteral("可切换全国查看目录，并向机构确认服务范围。"), m_empty);
    m_emptyHint->setObjectName(QStringLiteral("servicesEmptyHint"));
    m_emptyHint->setWordWrap(true);
    theme::setRole(m_emptyHint, "muted");
    auto* clear = new QPushButton(QStringLiteral("清除分类和搜索"), m_empty);
    clear->setObjectName(QStringLiteral("servicesClearFilters"));
    clear->setAccessibleName(clear->text());
    clear->setProperty("flat", true);
    connect(clear, &QPushButton::clicked, this, state._starter([](HomePageState& s) {
        s._search->clear();
        // Empty strings are passed, not unset options: _loadServices keeps a stored filter when
        // its option is unset, so a plain reload would bring back the same empty result.
        return s._loadServices({QString(), QString(), false});
    }));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setAlignment(Qt::AlignHCenter);
    for (QWidget* w : {static_cast<QWidget*>(emptyIcon), static_cast<QWidget*>(emptyText),
                       static_cast<QWidget*>(m_emptyHint), static_cast<QWidget*>(clear)})
        emptyLayout->addWidget(w, 0, Qt::AlignHCenter);

    m_model = new InstitutionGroupModel(this);
    m_list = new FittedListView(content);
    m_list->setObjectName(QStringLiteral("institutionList"));
    m_list->setAccessibleName(QStringLiteral("服务机构"));
    m_list->setItemDelegate(new InstitutionCardDelegate(m_list));
    m_list->setModel(m_model);
    connect(m_list, &FittedListView::rowChosen, this, [this](const QModelIndex& index) {
        // A row stands for an institution, not a service, so the row number picks a group and all
        // its services are handed on together.
        if (index.isValid())
            m_state._start(m_state._showInstitution(m_model->group(index.row()).services));
    });

    m_more = new QPushButton(QStringLiteral("继续加载机构"), content);
    m_more->setObjectName(QStringLiteral("servicesMoreButton"));
    m_more->setAccessibleName(m_more->text());
    m_more->setProperty("flat", true);
    connect(m_more, &QPushButton::clicked, this, state._starter([](HomePageState& s) {
        return s._loadServices(HomePageState::ListLoad::nextPage());
    }));
    m_footer = new QLabel(content);
    m_footer->setObjectName(QStringLiteral("servicesFooter"));
    theme::setRole(m_footer, "muted");

    m_column->addWidget(m_header);
    m_column->addWidget(m_section);
    m_column->addWidget(m_progress);
    m_column->addWidget(m_empty);
    m_column->addWidget(m_list);
    m_column->addWidget(m_more, 0, Qt::AlignHCenter);
    m_column->addWidget(m_footer, 0, Qt::AlignHCenter);
    m_column->addStretch();
    // The content already has its layout at this point, as QScrollArea requires for the widget to
    // be sized and shown properly.
    setWidget(content);

    new PullRefresh(this, state._starter([](HomePageState& s) { return s._loadServices(); }));
    connect(&state, &HomePageState::changed, this, &ServicesView::refresh);
    // The signal reports later changes, so the first fill is done by hand. It has to come last,
    // since refresh() uses nearly all the widgets created above.
    refresh();
}

// Runs on each change of the state, whatever caused it, and therefore sets everything from current
// values instead of tracking what differs.
void ServicesView::refresh() {
    const HomePageState& s = m_state;
    m_header->setCityText(s._region);
    m_header->setSelectedCategory(s._serviceCategory);
    m_section->setTitle(s._serviceCategory.isEmpty()
                            ? QStringLiteral("服务机构")
                            : s._serviceCategory + QStringLiteral(" · 服务机构"));
    m_progress->setVisible(s._servicesLoading);

    syncListFailure(m_failure, m_column, m_progress, s._servicesError, !s._services.isEmpty(),
                    m_state._starter([](HomePageState& s) { return s._loadServices(); }));

    // The model is synced before the lines below, which read its group count for the empty notice
    // and the footer.
    m_model->sync(s._services);
    // No groups is not enough to show the notice: while a load runs or after it failed, an empty
    // list does not mean that nothing matches.
    m_empty->setVisible(!s._servicesLoading && !s._servicesError && m_model->groupCount() == 0);
    // The hint suggests switching to the whole country, which is pointless when that is already
    // selected.
    m_emptyHint->setVisible(s._region != kWholeCountry);
    m_more->setVisible(s._servicesHasMore);
    // The button stays visible but disabled during a load, so a second click cannot ask for the
    // same page again.
    m_more->setEnabled(!s._servicesLoading);
    m_footer->setVisible(!s._services.isEmpty());
    // Five services offered by two institutions give the numbers 2 and 5.
    m_footer->setText(QStringLiteral("已显示 %1 家机构 · %2 项服务")
                          .arg(m_model->groupCount())
                          .arg(s._services.size()));
}

// Returns a new view without a parent on each call; the caller takes ownership.
QWidget* HomePageState::_servicesPage() {
    return new ServicesView(*this);
}

} // namespace yvn
