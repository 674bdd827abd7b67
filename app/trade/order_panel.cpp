/*
 * Shows the order list with its status tiles, filter chips, time range and search, and turns the
 * user's choices into requests for data. A choice goes through update(), which changes m_choice,
 * redraws at once and then calls onFilter through load(), directly or after a delay. The owner
 * answers with setData(), and refresh() brings the widgets in line with m_data and m_choice. Cards
 * are built in batches: m_limit caps how many exist, and growIfNearEnd raises it as the user
 * scrolls. The constructor must create the widgets before its closing refresh(), which touches
 * them.
 */
#include "trade/order_panel.h"

#include "trade/order_card.h"
#include "trade/trade_look.h"
#include "ui/chevron_combo_box.h"
#include "ui/line_icon.h"
#include "ui/list_failure_card.h"
#include "ui/status_words.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

namespace {

// The combo box items are added in this same order, because refresh() uses the position of a range
// in this list as the combo index.
const QStringList kRanges{QStringLiteral("all"), QStringLiteral("month"),
                          QStringLiteral("quarter")};

// A status outside the four tested here gets the cancel icon.
LineIcon tileIcon(const QString& status) {
    if (status == QLatin1String("pending"))
        return LineIcon::PendingActions;
    if (status == QLatin1String("accepted"))
        return LineIcon::AssignmentTurnedIn;
    if (status == QLatin1String("processing"))
        return LineIcon::Handyman;
    if (status == QLatin1String("completed"))
        return LineIcon::TaskDone;
    return LineIcon::Cancel;
}

} // namespace

OrderPanel::OrderPanel(OrderPanelData data, QWidget* parent)
    : QFrame(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("orderPanel"));
    // Taken from the incoming filters before the widgets exist, so the search field and the first
    // refresh() already show the choice that the data was loaded with.
    m_choice = orderChoiceFrom(m_data.filters, QDate::currentDate());
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDelayMs);
    connect(m_debounce, &QTimer::timeout, this, &OrderPanel::load);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_title = textLabel(
        m_data.providerView ? QStringLiteral("订单管理") : QStringLiteral("我的订单"), this,
        QStringLiteral("orderPanelTitle"), theme::TextStyle::TitleLarge, Tone::Normal, false);
    m_all =
        button(QStringLiteral("全部"), QStringLiteral("orderAllButton"), this, ButtonKind::Text);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("orderRefreshButton"));
    m_refresh->setIcon(lineIcon(LineIcon::Refresh, theme::kText));
    m_refresh->setIconSize(QSize(20, 20));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("刷新订单"));
    m_refresh->setAccessibleName(QStringLiteral("刷新订单"));
    header->addWidget(m_title, 1);
    header->addWidget(m_all);
    header->addWidget(m_refresh);
    column->addLayout(header);

    auto* tiles = new QFrame(this);
    tiles->setProperty("card", true);
    auto* grid = new QGridLayout(tiles);
    // Tiles follow the order of orderStatuses(), and refresh() pairs m_tiles[i] with
    // orderStatuses()[i]. A tile added or moved on one side only would show another status's
    // count.
    for (const QString& status : orderStatuses()) {
        auto* tile = new QToolButton(tiles);
        tile->setObjectName(QStringLiteral("orderStatusTile_") + status);
        tile->setCheckable(true);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIconSize(QSize(24, 24));
        tile->setAutoRaise(true);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        theme::setTextStyle(tile, theme::TextStyle::BodySmall);
        // Leaves the history view but keeps the range and search text. The click itself toggles
        // the checkable tile, so clicking the selected one unchecks it for a moment; refresh()
        // then sets it again from m_choice.
        connect(tile, &QToolButton::clicked, this, [this, status] {
            update([&](OrderPanelChoice& choice) {
                choice.status = status;
                choice.history = false;
            });
        });
        // The tile is not in the list yet, so the list size is its column: 0 for the first, 1 for
        // the second.
        grid->addWidget(tile, 0, int(m_tiles.size()));
        m_tiles.append(tile);
    }
    column->addWidget(tiles);

    auto* filters = new QHBoxLayout;
    m_current = button(QStringLiteral("交易订单"), QStringLiteral("orderCurrentChip"), this);
    m_history = button(QStringLiteral("历史订单"), QStringLiteral("orderHistoryChip"), this);
    for (QPushButton* chip : {m_current, m_history})
        chip->setCheckable(true);
    m_range = new ChevronComboBox(this);
    m_range->setObjectName(QStringLiteral("orderRangeCombo"));
    m_range->setAccessibleName(QStringLiteral("时间范围"));
    m_range->addItem(QStringLiteral("全部时间"), kRanges[0]);
    m_range->addItem(QStringLiteral("近30天"), kRanges[1]);
    m_range->addItem(QStringLiteral("近3个月"), kRanges[2]);
    filters->addWidget(m_current);
    filters->addWidget(m_history);
    filters->addStretch(1);
    filters->addWidget(m_range);
    column->addLayout(filters);
    connect(m_current, &QPushButton::clicked, this,
            [this] { update([](OrderPanelChoice& choice) { choice.history = false; }); });
    // The status stays in m_choice while history is shown, though no tile is highlighted then.
    // Going back to the current orders therefore selects the earlier status again.
    connect(m_history, &QPushButton::clicked, this,
            [this] { update([](OrderPanelChoice& choice) { choice.history = true; }); });
    // activated fires for the user's picks only. The setCurrentIndex() call in refresh() does not
    // raise it, so a redraw cannot start another load.
    connect(m_range, &QComboBox::activated, this, [this](int index) {
        const QString range = m_range->itemData(index).toString();
        update([&](OrderPanelChoice& choice) { choice.range = range; });
    });

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("orderSearchField"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(lineIcon(LineIcon::Search, theme::kMutedText), QLineEdit::LeadingPosition);
    m_search->setPlaceholderText(m_data.providerView ? QStringLiteral("搜索订单号、客户、服务")
                                                     : QStringLiteral("搜索订单号、机构、服务"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setText(m_choice.query);
    column->addWidget(m_search);
    // textEdited reports typing but not setText() or clear(), so filling the field from code
    // starts no search. Typing passes the delay flag, so a quick run of letters ends in a single
    // load.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        update([&](OrderPanelChoice& choice) { choice.query = text; }, true);
    });

    // The loading bar sits beside the summary, not in a row of its own.
    auto* summaryRow = new QHBoxLayout;
    m_summary = textLabel({}, this, QStringLiteral("orderSummary"), theme::TextStyle::BodySmall,
                          Tone::Muted, false);
    m_progress = loadingBar(QStringLiteral("orderProgress"), this);
    summaryRow->addWidget(m_summary, 1);
    summaryRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    column->addLayout(summaryRow);
    m_failure = new ListFailureCard(
        QString(),
        [this] {
            if (m_data.onRefresh)
                m_data.onRefresh();
        },
        false, false, this);
    column->addWidget(m_failure);
    m_empty =
        textLabel(QStringLiteral("暂无符合条件的订单"), this, QStringLiteral("orderEmptyText"),
                  theme::TextStyle::BodyMedium, Tone::Muted);
    column->addWidget(m_empty);
    m_empty->hide(); // until the first load has ended
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    // The card rows need their layout before the refresh() that closes the constructor, since that
    // call already places cards.
    m_cardsById.place(m_cards);
    m_more = button(QStringLiteral("继续加载订单"), QStringLiteral("orderLoadMoreButton"), this,
                    ButtonKind::Text);
    column->addWidget(m_more, 0, Qt::AlignHCenter);

    // Clearing the field from code does not emit textEdited, so only the update() below runs. It
    // replaces the whole choice with the defaults and loads without delay.
    connect(m_all, &QPushButton::clicked, this, [this] {
        m_search->clear();
        update([](OrderPanelChoice& choice) { choice = OrderPanelChoice(); });
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_data.onRefresh)
            m_data.onRefresh();
    });
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_data.onLoadMore)
            m_data.onLoadMore();
    });
    refresh();
}

// Drops a delayed search that is still waiting, so that it does not fire while the panel is being
// torn down.
OrderPanel::~OrderPanel() {
    m_debounce->stop();
}

// Replaces the data but leaves m_choice and m_limit alone, so a poll neither resets the user's
// filters nor removes cards already built while scrolling.
void OrderPanel::setData(OrderPanelData data) {
    m_data = std::move(data);
    refresh();
}

// Applies no filter of its own and only sorts the loaded orders. Narrowing them down is left to
// whoever handles onFilter.
QList<QJsonObject> OrderPanel::filtered() const {
    return ordersNewestFirst(m_data.orders);
}

// Looks for the surrounding scroll area on show, because the panel may not have been placed inside
// it when it was constructed. Once one is found, later shows return early, which keeps the scroll
// bar signals from being connected twice. If none is found, the next show tries again.
void OrderPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_scroller)
        return;
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
            m_scroller = area;
            break;
        }
    }
    if (!m_scroller)
        return;
    QScrollBar* bar = m_scroller->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &OrderPanel::growIfNearEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &OrderPanel::growIfNearEnd);
    // The range need not change when the first cards leave room below them.
    QTimer::singleShot(0, this, &OrderPanel::growIfNearEnd);
}

// The one path for user choices. The redraw comes first, so tiles and chips react at once while
// the old orders stay until setData() brings new ones. Stopping the timer before either branch
// restarts the delay on each keystroke. It also lets a tile click during the delay load
// immediately, with the typed text included, since m_choice holds both.
void OrderPanel::update(const std::function<void(OrderPanelChoice&)>& change, bool delayed) {
    change(m_choice);
    // Another choice is another list: it starts again from its first cards.
    m_limit = kBatch;
    refresh();
    m_debounce->stop();
    if (delayed)
        m_debounce->start();
    else
        load();
}

// Reads today's date on each call, so a panel left open past midnight does not keep asking with
// the date it was created on.
void OrderPanel::load() {
    if (m_data.onFilter)
        m_data.onFilter(orderFilterMap(m_choice, QDate::currentDate()));
}

void OrderPanel::refresh() {
    m_refresh->setEnabled(!m_data.loading);
    // One pass over the loaded orders for the statuses the server did not count.
    QHash<QString, int> loadedCounts;
    for (const QJsonObject& order : std::as_const(m_data.orders))
        ++loadedCounts[order.value(QStringLiteral("status")).toString()];
    for (int i = 0; i < m_tiles.size(); ++i) {
        const QString status = orderStatuses()[i];
        // A count from the server wins even if fewer orders are loaded: with 7 pending in stats
        // and 2 loaded, the tile shows 7. A status missing from stats falls back to the loaded
        // ones, or 0.
        const int count = m_data.stats.contains(status) ? m_data.stats.value(status).toInt()
                                                        : loadedCounts.value(status);
        const QString label = statusWord(StatusSet::Order, status);
        const bool selected = m_choice.status == status && !m_choice.history;
        m_tiles[i]->setText(QString::number(count) + QLatin1Char('\n') + label);
        m_tiles[i]->setChecked(selected);
        // A fresh icon re-measures the tile row; set it only when the selection moves, not
        // on every poll.
        if (m_tiles[i]->icon().isNull() || m_tiles[i]->property("iconSelected") != selected) {
            // The property remembers which colour the icon was drawn in. A null icon marks the
            // first pass, when the property is not set yet.
            m_tiles[i]->setIcon(
                lineIcon(tileIcon(status), selected ? theme::kPrimary : theme::kMutedText));
            m_tiles[i]->setProperty("iconSelected", selected);
        }
        m_tiles[i]->setAccessibleName(label + QStringLiteral("，") + QString::number(count) +
                                      QStringLiteral("笔"));
        setTone(m_tiles[i], selected ? Tone::Accent : Tone::Muted);
    }
    m_current->setChecked(!m_choice.history);
    m_history->setChecked(m_choice.history);
    // indexOf gives -1 for a range not in the list, and the lower bound of 0 then selects the
    // first item, all time.
    m_range->setCurrentIndex(int(qMax<qsizetype>(0, kRanges.indexOf(m_choice.range))));
    const QString heading = m_choice.history ? QStringLiteral("历史订单")
                            : m_choice.status == QStringLiteral("all")
                                ? QStringLiteral("全部订单")
                                : statusWord(StatusSet::Order, m_choice.status);
    m_summary->setText(heading + QStringLiteral(" · 已显示") +
                       QString::number(m_data.orders.size()) + QStringLiteral(" / ") +
                       QString::number(m_data.total) + QStringLiteral("笔"));
    m_progress->setVisible(m_data.loading);
    m_failure->setVisible(m_data.error.has_value());
    if (m_data.error)
        m_failure->setFailure(*m_data.error, !m_data.orders.isEmpty());
    // Decided when a load ends and kept while the next one runs, so that a poll does not
    // take the line away and bring it back.
    if (!m_data.loading)
        m_empty->setVisible(m_data.orders.isEmpty() && !m_data.error);
    // This concerns orders not loaded yet: with 20 loaded of 45 the button shows, with 45 of 45 it
    // hides. Loaded orders still waiting for a card are handled by growIfNearEnd instead.
    m_more->setVisible(m_data.orders.size() < m_data.total);
    m_more->setEnabled(!m_data.loading);
    // Kept as a member because growIfNearEnd calls reconcileCards() again later without a refresh,
    // and must add cards from the same sorted list.
    m_sorted = filtered();
    reconcileCards();
}

// Brings the cards in line with m_sorted, up to m_limit. The context is rebuilt from m_data on
// each call, so the cards it fills work with the current callbacks and rights.
void OrderPanel::reconcileCards() {
    OrderCard::Context context;
    context.providerView = m_data.providerView;
    context.canAct = m_data.canAct;
    context.currentUserId = m_data.currentUserId;
    context.onContact = m_data.onContact;
    context.onDecide = m_data.onDecide;
    context.onRequestCancel = m_data.onRequestCancel;
    context.onAssignStaff = m_data.onAssignStaff;
    context.onReport = m_data.onReport;
    context.onExport = m_data.onExport;
    context.onChangeStatus = m_data.onChangeStatus;

    // Showing a child of a visible widget lays its parents out again at once; with the
    // panel's layout paused, the cards placed here cost one layout pass in all, not one pass
    // over every card per card.
    QLayout* outer = layout();
    outer->setEnabled(false);
    m_cardsById.sync(
        m_sorted, [this](const QJsonObject&) { return new OrderCard(this); },
        [&context](OrderCard* card, const QJsonObject& record) { card->setOrder(record, context); },
        m_limit);
    // The layout must be enabled again before activate(), which does nothing on a disabled one.
    // The call then performs the postponed pass at once.
    outer->setEnabled(true);
    outer->activate();
}

// Adds a batch when the user nears the end of the built cards. It does nothing while the panel is
// hidden, when fewer cards exist than m_limit allows, or when each loaded order has its card. The
// size test also keeps last() from running on an empty list as long as m_limit is positive.
void OrderPanel::growIfNearEnd() {
    const QList<OrderCard*>& shown = m_cardsById.rows();
    if (!m_scroller || !isVisible() || shown.size() < m_limit || m_sorted.size() <= shown.size())
        return;
    QWidget* viewport = m_scroller->viewport();
    OrderCard* last = shown.last();
    // mapTo() needs the viewport to be an ancestor of the card, so a card outside it ends the
    // check here.
    if (!viewport->isAncestorOf(last))
        return;
    // Build the next cards while the last built one is less than a screen below the view.
    const int bottom = last->mapTo(viewport, QPoint(0, last->height())).y();
    // With a view 600 high, a last card ending at 1300 lies 700 below the view, more than a
    // screen, so nothing is built. Ending at 1100 it lies 500 below, and the next batch follows.
    if (bottom - viewport->height() > viewport->height())
        return;
    // Raised before the cards are built, since reconcileCards() reads it as its cap. If the taller
    // list changes the scroll range, rangeChanged leads back here, and batches continue until more
    // than a screen lies below the view or the orders run out.
    m_limit += kBatch;
    reconcileCards();
}

} // namespace yvn
