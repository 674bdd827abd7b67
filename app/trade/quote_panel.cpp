/*
 * Builds its widgets once and afterwards changes them in place: the constructor and setData() both
 * store the new data in m_data and call refresh(), which sets visibility, texts and enabled states
 * and then brings the quote rows in line. The panel's own buttons look up their callback in m_data
 * at the moment of the press, so replaced data takes effect without reconnecting. Row actions take
 * another way: they are copied into each row on every refresh. Folding hides just the body; the
 * title and the subtitle stay visible.
 */
#include "trade/quote_panel.h"

#include "trade/quote_history_dialog.h"
#include "trade/quote_row.h"
#include "trade/trade_look.h"
#include "trade/trade_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

QuotePanel::QuotePanel(QuotePanelData data, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("quotePanel"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    m_fold = new QToolButton(this);
    m_fold->setObjectName(QStringLiteral("quoteFoldButton"));
    m_fold->setAccessibleName(QStringLiteral("咨询报价"));
    m_fold->setText(QStringLiteral("咨询报价"));
    m_fold->setCheckable(true);
    // Set before toggled is connected further down, so the handler doesn't run for the starting
    // state. That is why the arrow here and the body's visibility at the end are set by hand.
    m_fold->setChecked(data.expanded);
    m_fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fold->setArrowType(data.expanded ? Qt::DownArrow : Qt::RightArrow);
    theme::setTextStyle(m_fold, theme::TextStyle::TitleMedium);
    column->addWidget(m_fold);
    column->addWidget(textLabel(QStringLiteral("双方确认服务内容与金额后，客户才可下单"), this,
                                QStringLiteral("quoteSubtitle"), theme::TextStyle::BodySmall,
                                Tone::Muted));

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    m_error = textLabel({}, m_body, QStringLiteral("quoteErrorText"), theme::TextStyle::BodyMedium,
                        Tone::Error);
    body->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    m_create = button(QStringLiteral("提交报价"), QStringLiteral("quoteCreateButton"), m_body);
    m_refresh = button(QStringLiteral("刷新报价"), QStringLiteral("quoteRefreshButton"), m_body,
                       ButtonKind::Text);
    m_progress = loadingBar(QStringLiteral("quoteProgress"), m_body);
    buttons->addWidget(m_create);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_progress, 0, Qt::AlignVCenter);
    body->addLayout(buttons);
    m_empty = textLabel(
        QStringLiteral("暂无报价。先在会话中沟通服务需求与范围，再由机构负责人报价。"), m_body,
        QStringLiteral("quoteEmptyText"), theme::TextStyle::BodyMedium, Tone::Muted);
    body->addWidget(m_empty);
    m_empty->hide(); // until the first load has ended
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    body->addLayout(m_rows);
    // Has to come before the refresh() that ends the constructor, since that already syncs rows.
    m_rowsById.place(m_rows);
    m_more = button(QStringLiteral("继续加载报价"), QStringLiteral("quoteLoadMoreButton"), m_body,
                    ButtonKind::Text);
    body->addWidget(m_more, 0, Qt::AlignHCenter);
    column->addWidget(m_body);

    connect(m_fold, &QToolButton::toggled, this, [this](bool open) {
        m_fold->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_body->setVisible(open);
    });
    // Calling an empty std::function throws, hence the test before the call here and in the next
    // two handlers.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_data.onCreate)
            m_data.onCreate();
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_data.onRefresh)
            m_data.onRefresh();
    });
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_data.onLoadMore)
            m_data.onLoadMore();
    });
    // Reads `data` before the move below empties it. refresh() then works from m_data alone and
    // must come last, when the widgets it touches exist.
    m_body->setVisible(data.expanded);
    m_data = std::move(data);
    refresh();
}

// The button's checked state is the one record of the fold, so there is no separate flag to keep
// in step.
bool QuotePanel::isExpanded() const {
    return m_fold->isChecked();
}

// Static, so QuoteHistoryDialog can format a snapshot without having a panel at hand.
QString QuotePanel::_snapshot(const QJsonValue& value) {
    return quoteSnapshotText(value);
}

void QuotePanel::setData(QuotePanelData data) {
    // The fold state is the panel's own; the host's `expanded` only chooses the start.
    m_data = std::move(data);
    refresh();
}

void QuotePanel::refresh() {
    setVisible(m_data.shown);
    m_progress->setVisible(m_data.loading);
    m_error->setVisible(m_data.error.has_value());
    m_error->setText(m_data.error.value_or(QString()));
    // A missing callback hides the button, while loading only disables it, so the row of buttons
    // doesn't jump during each poll.
    m_create->setVisible(bool(m_data.onCreate));
    m_create->setEnabled(!m_data.loading);
    m_refresh->setEnabled(!m_data.loading);
    // Decided when a load ends and kept while the next one runs, so that a poll does not
    // take the line away and bring it back.
    if (!m_data.loading)
        m_empty->setVisible(m_data.quotes.isEmpty() && !m_data.error);
    m_more->setVisible(bool(m_data.onLoadMore));
    m_more->setEnabled(!m_data.loading);
    reconcileRows();
}

// Gathers the role flags and callbacks the rows need. Withdrawal is passed on as a flag made from
// the callback's presence; for editing, the row tests the callback itself. History is the panel's
// own action and doesn't come from the host.
void QuotePanel::reconcileRows() {
    QuoteRow::Actions actions;
    actions.isCustomer = m_data.isCustomer;
    actions.isOwner = m_data.isOwner;
    actions.canWithdraw = bool(m_data.onWithdraw);
    actions.onHistory = [this](const QJsonObject& quote) { showHistory(quote); };
    actions.onConfirm = m_data.onConfirm;
    actions.onEdit = m_data.onEdit;
    actions.onPlaceOrder = m_data.onPlaceOrder;
    actions.onWithdraw = m_data.onWithdraw;

    // The first function makes a row for a quote that has none yet, the second fills a row from
    // its quote. setQuote() takes the actions by value, so each row holds its own copy and nothing
    // refers to this local one after the return.
    m_rowsById.sync(
        m_data.quotes, [this](const QJsonObject&) { return new QuoteRow(m_body); },
        [&actions](QuoteRow* row, const QJsonObject& quote) { row->setQuote(quote, actions); });
}

// The parent is the top-level window, not the row or the panel, so the dialog isn't destroyed with
// them if a refresh removes the row. open() returns at once, and the dialog has already read the
// quote in its constructor.
void QuotePanel::showHistory(const QJsonObject& quote) {
    auto* dialog = new QuoteHistoryDialog(quote, window());
    // Nothing waits for this dialog, so it may delete itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace yvn
