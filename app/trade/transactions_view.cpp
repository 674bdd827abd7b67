#include "trade/transactions_view.h"

#include "trade/order_panel.h"
#include "ui/pull_refresh.h"

#include <QVBoxLayout>

namespace yvn {

TransactionsView::TransactionsView(TransactionsSide side, QWidget* quotePanel,
                                   OrderPanel* orderPanel, std::function<void()> refresh,
                                   QWidget* parent)
    : QScrollArea(parent), m_side(side), m_quotePanel(quotePanel), m_orderPanel(orderPanel) {
    setObjectName(QStringLiteral("transactionsView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("transactionsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    column->addWidget(quotePanel);
    column->addWidget(orderPanel);
    column->addStretch(1);
    setWidget(body);
    new PullRefresh(this, std::move(refresh));
}

} // namespace yvn
