/*
 * Puts a quote panel made on the spot and a ready-made order panel into one scrolling column, then
 * hands the refresh callback to a `PullRefresh` set up on the view.
 */
#include "trade/transactions_view.h"

#include "trade/order_panel.h"
#include "ui/pull_refresh.h"

#include <QVBoxLayout>

namespace yvn {

TransactionsView::TransactionsView(TransactionsSide side, const PanelMaker& quotePanel,
                                   OrderPanel* orderPanel, std::function<void()> refresh,
                                   QWidget* parent)
    : QScrollArea(parent), m_side(side), m_orderPanel(orderPanel) {
    setObjectName(QStringLiteral("transactionsView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("transactionsBody"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(12);
    m_quotePanel = quotePanel(body);
    m_column->addWidget(m_quotePanel);
    // The layout reparents the order panel to `body`, so from here on the view's widget tree owns
    // it.
    m_column->addWidget(orderPanel);
    m_column->addStretch(1);
    setWidget(body);
    new PullRefresh(this, std::move(refresh));
}

} // namespace yvn
