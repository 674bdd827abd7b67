#pragma once

#include "app_export.h"
#include "ui/keyed_rows.h"

#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class QuoteRow;

using QuoteAction = std::function<void(const QJsonObject&)>;

// What the quote panel shows, built by the state for each refresh.
struct QuotePanelData {
    bool shown = true; // false: the host shows no quote block at all
    bool expanded = false;
    QList<QJsonObject> quotes;
    bool isCustomer = false;
    bool isOwner = false;
    bool loading = false;
    std::optional<QString> error;
    QuoteAction onConfirm;
    QuoteAction onPlaceOrder;
    QuoteAction onEdit;
    QuoteAction onWithdraw;         // empty: no "撤回报价"
    std::function<void()> onCreate; // empty: no "提交报价"
    std::function<void()> onRefresh;
    std::function<void()> onLoadMore; // empty: no "继续加载报价"
};

// "咨询报价": the quotes with their confirmation state and actions, in a card that folds out.
// Built once; setData() brings it up to date in place, reusing the row of each quote.
class YVN_APP_EXPORT QuotePanel : public QFrame {
    Q_OBJECT
public:
    explicit QuotePanel(QuotePanelData data, QWidget* parent = nullptr);

    void setData(QuotePanelData data);
    const QuotePanelData& data() const { return m_data; }
    bool isExpanded() const;
    QList<QuoteRow*> rows() const { return m_rowsById.rows(); }

    // The display text of one history snapshot.
    static QString _snapshot(const QJsonValue& value);

private:
    void refresh();
    void reconcileRows();
    void showHistory(const QJsonObject& quote);

    QuotePanelData m_data;
    QToolButton* m_fold;
    QWidget* m_body;
    QProgressBar* m_progress;
    QLabel* m_error;
    QPushButton* m_create;
    QPushButton* m_refresh;
    QLabel* m_empty;
    QVBoxLayout* m_rows;
    QPushButton* m_more;
    KeyedRows<QuoteRow> m_rowsById;
};

} // namespace yvn
