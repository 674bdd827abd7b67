/*
 * Shows the owner's services as cards that follow the page state. The constructor builds the fixed
 * parts once; refresh() then runs immediately and again on each changed signal, matching the cards
 * to the state's list. Every card carries its current service record as a property, and its
 * buttons hand that record to coroutines of the state. Those change the service and reload the
 * list, so the view itself edits no data.
 */
#include "provider/provider_services_view.h"

#include "provider/provider_rules.h"
#include "provider/provider_session.h"
#include "provider/workbench_card.h"
#include "state/home_page_state.h"
#include "state/section_headers.h"
#include "ui/list_failure_card.h"
#include "ui/pull_refresh.h"
#include "ui/section_header.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Dynamic property under which a card holds its service record; refresh() writes it and
// serviceOf() reads it.
constexpr char kServiceProperty[] = "yvnService";

// Reading at click time gives the record of the last refresh. A record captured when the card was
// made would go stale, since cards are kept across reloads.
QJsonObject serviceOf(const QWidget* row) {
    return row->property(kServiceProperty).toJsonObject();
}

} // namespace

// m_list is created in the initialiser list because m_rows, declared after it, takes the pointer
// when it is constructed.
ProviderServicesView::ProviderServicesView(HomePageState& state, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_column(nullptr), m_list(new QVBoxLayout) {
    setObjectName(QStringLiteral("providerServicesModule"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    m_column = column;

    auto* title = new QLabel(QStringLiteral("服务管理"), content);
    theme::setTextStyle(title, theme::TextStyle::HeadlineSmall);
    auto* add = new QPushButton(lineIcon(LineIcon::Plus, theme::kOnPrimary),
                                QStringLiteral("新增服务"), content);
    add->setObjectName(QStringLiteral("addServiceButton"));
    add->setAccessibleName(add->text());
    add->setProperty("filled", true);
    connect(add, &QPushButton::clicked, this,
            state._starter([](HomePageState& s) { return s._editProviderService(); }));
    auto* top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(add);
    column->addLayout(top);
    column->addWidget(
        mutedNote(QStringLiteral("管理服务项目、价格及上架状态。"), content, "servicesIntro"));
    column->addWidget(sectionHeader(state, QStringLiteral("我的服务"), content));
    m_empty = new QLabel(QStringLiteral("还没有服务项目。"), content);
    m_empty->setObjectName(QStringLiteral("providerServicesEmpty"));
    column->addWidget(m_empty);
    m_list->setSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);
    // Must come before the first refresh(), because makeRow() uses widget() as the parent of new
    // cards.
    setWidget(content);

    new PullRefresh(this, state._starter(&HomePageState::_loadProviderServices));
    connect(&state, &HomePageState::changed, this, &ProviderServicesView::refresh);
    // Shows services that were loaded before this view existed, without waiting for the next
    // signal.
    refresh();
}

// Builds a card with its buttons but without title or record; the update step of refresh() fills
// those in. The toggle starts with the pause icon and "下架", the look of a listed service.
WorkbenchCard* ProviderServicesView::makeRow(qint64 id) {
    auto* row =
        new WorkbenchCard(QStringLiteral("providerServiceCard"), std::nullopt, false, widget());
    row->setProperty("serviceId", id);
    QToolButton* edit = row->addAction(LineIcon::Edit, QStringLiteral("编辑"), "editServiceButton");
    // The card is the connection's context object, so the connection ends with it and the captured
    // pointer is not used after its destruction.
    connect(edit, &QToolButton::clicked, row, m_state._starter([row](HomePageState& s) {
        return s._editProviderService(serviceOf(row));
    }));
    QToolButton* toggle =
        row->addAction(LineIcon::Pause, QStringLiteral("下架"), "toggleServiceButton");
    connect(toggle, &QToolButton::clicked, row, m_state._starter([row](HomePageState& s) {
        return s._toggleProviderService(serviceOf(row));
    }));
    return row;
}

void ProviderServicesView::refresh() {
    m_rows.sync(
        m_state._providerServices,
        [this](const QJsonObject& record) { return makeRow(m_rows.idOf(record)); },
        [](WorkbenchCard* row, const QJsonObject& service) {
            // Renewed on every refresh, so that the next click toggles from the current listing
            // state.
            row->setProperty(kServiceProperty, service);
            const bool listed = serviceListed(service);
            row->setTitle(service.value(QStringLiteral("title")).toString());
            row->setSubtitle(QStringLiteral("价格由沟通确认 · ") +
                             (listed ? QStringLiteral("上架") : QStringLiteral("已下架")));
            auto* toggle = row->findChild<QToolButton*>(QStringLiteral("toggleServiceButton"));
            // The button names the action and the subtitle names the state: a listed service reads
            // "上架" but offers "下架".
            const QString tip = listed ? QStringLiteral("下架") : QStringLiteral("上架");
            // The tooltip doubles as the memory of what the button shows, so the icon is redrawn
            // only when the state flips. After a listed service is taken down, "下架" differs from
            // "上架" and the play icon is set.
            if (toggle->toolTip() != tip) {
                toggle->setToolTip(tip);
                toggle->setAccessibleName(tip);
                toggle->setIcon(lineIcon(listed ? LineIcon::Pause : LineIcon::Play, theme::kText));
            }
        });
    const std::optional<QString>& error = m_state._session->part<ProviderSession>().servicesError;
    // The failure card is given the same load as pull-to-refresh, and is told whether there are
    // services on display besides the error.
    syncListFailure(m_failure, m_column, m_empty, error, !m_state._providerServices.isEmpty(),
                    m_state._starter(&HomePageState::_loadProviderServices));
    // Nothing loaded is not the same as no services.
    m_empty->setVisible(m_state._providerServices.isEmpty() && !error);
}

} // namespace yvn
