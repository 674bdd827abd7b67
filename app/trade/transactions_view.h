#pragma once

#include "app_export.h"
#include "state/transactions_side.h"

#include <QScrollArea>
#include <functional>

namespace yvn {

class OrderPanel;
struct OrderPanelData;

// The transactions view: the quote panel above the order panel, scrolling together, with
// pull-to-refresh reloading the orders. Built once; both panels follow the state in place.
class YVN_APP_EXPORT TransactionsView : public QScrollArea {
    Q_OBJECT
public:
    TransactionsView(TransactionsSide side, QWidget* quotePanel, OrderPanel* orderPanel,
                     std::function<void()> refresh, QWidget* parent = nullptr);

    TransactionsSide side() const { return m_side; }
    QWidget* quotePanel() const { return m_quotePanel; }
    OrderPanel* orderPanel() const { return m_orderPanel; }

private:
    TransactionsSide m_side;
    QWidget* m_quotePanel;
    OrderPanel* m_orderPanel;
};

} // namespace yvn
