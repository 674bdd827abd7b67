#pragma once

#include "app_export.h"
#include "trade/trade_rules.h"
#include "ui/keyed_rows.h"

#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class ListFailureCard;
class OrderCard;

using OrderAction = std::function<void(const QJsonObject&)>;

// What the order panel shows and the callbacks of its controls.
struct OrderPanelData {
    QList<QJsonObject> orders;
    bool providerView = false;
    std::function<void(const OrderFilters&)> onFilter;
    std::function<void()> onLoadMore;
    int total = 0;
    QJsonObject stats;
    bool loading = false;
    std::optional<QString> error;
    OrderFilters filters;
    std::function<void(const QString&)> onContact;
    bool canAct = false;
    std::optional<qint64> currentUserId;
    std::function<void(const QJsonObject&, bool)> onDecide;
    OrderAction onRequestCancel;
    OrderAction onAssignStaff; // empty: no "分派客服"
    OrderAction onReport;      // empty: no "投诉订单"
    OrderAction onExport;      // empty: no "导出凭证"
    std::function<void(const QJsonObject&, const QString&)> onChangeStatus;
    std::function<void()> onRefresh;
};

// "订单管理" / "我的订单": status tiles with counts, current or history orders, the period,
// a debounced search, the summary line and one card per order. The controls are the panel's
// own state, restored from the filters of the last load when it is created. Cards are built
// only for the first rows and more as the enclosing scroll area nears their end, so a long
// list costs what the visible part costs; a card is reused by order id across refreshes.
class YVN_APP_EXPORT OrderPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 350;
    // Cards built at first and added each time the user scrolls near the last built one.
    static constexpr int kBatch = 12;

    explicit OrderPanel(OrderPanelData data, QWidget* parent = nullptr);
    ~OrderPanel() override;

    void setData(OrderPanelData data);
    const OrderPanelChoice& choice() const { return m_choice; }
    // The orders to show, newest first (a sorted copy; the given list stays as it is).
    QList<QJsonObject> filtered() const;
    // The cards built so far, in the order shown.
    QList<OrderCard*> cards() const { return m_cardsById.rows(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Applies a change of the panel's choices, then loads at once or after the search delay.
    void update(const std::function<void(OrderPanelChoice&)>& change, bool delayed = false);
    void load();
    void refresh();
    void reconcileCards();
    void growIfNearEnd();

    OrderPanelData m_data;
    OrderPanelChoice m_choice;
    QTimer* m_debounce;
    QLabel* m_title;
    QPushButton* m_all;
    QToolButton* m_refresh;
    QList<QToolButton*> m_tiles;
    QPushButton* m_current;
    QPushButton* m_history;
    QComboBox* m_range;
    QLineEdit* m_search;
    QLabel* m_summary;
    QProgressBar* m_progress;
    ListFailureCard* m_failure;
    QLabel* m_empty;
    QVBoxLayout* m_cards;
    QPushButton* m_more;
    KeyedRows<OrderCard> m_cardsById;
    QList<QJsonObject> m_sorted;
    int m_limit = kBatch;
    QPointer<QAbstractScrollArea> m_scroller;
};

} // namespace yvn
