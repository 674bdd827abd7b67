#pragma once

#include "app_export.h"
#include "state/transactions_side.h"

#include <QScrollArea>
#include <functional>

class QVBoxLayout;

namespace yvn {

class OrderPanel;
struct OrderPanelData;

// The transactions view: the quote panel above the order panel, scrolling together, with
// pull-to-refresh reloading the orders. Built once; both panels follow the state in place.
class YVN_APP_EXPORT TransactionsView : public QScrollArea {
    Q_OBJECT
public:
    // Builds the quote panel inside the view: a panel without a parent would show itself as
    // a window of its own for a moment.
    using PanelMaker = std::function<QWidget*(QWidget* parent)>;

    TransactionsView(TransactionsSide side, const PanelMaker& quotePanel, OrderPanel* orderPanel,
                     std::function<void()> refresh, QWidget* parent = nullptr);

    TransactionsSide side() const { return m_side; }
    QWidget* quotePanel() const { return m_quotePanel; }
    OrderPanel* orderPanel() const { return m_orderPanel; }

private:
    TransactionsSide m_side;
    QWidget* m_quotePanel;
    OrderPanel* m_orderPanel;
    QVBoxLayout* m_column;
};

} // namespace yvn
