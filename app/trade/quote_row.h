#pragma once

#include "app_export.h"

#include <QFrame>
#include <QJsonObject>
#include <functional>

class QLabel;
class QPushButton;

namespace yvn {

class ElidedLabel;

// One quote in the quote panel: its terms, both confirmations and the actions the current
// user has on it. Reused across refreshes for the same quote id.
class YVN_APP_EXPORT QuoteRow : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        bool isCustomer = false;
        bool isOwner = false;
        bool canWithdraw = false;
        std::function<void(const QJsonObject&)> onHistory;
        std::function<void(const QJsonObject&)> onConfirm;
        std::function<void(const QJsonObject&)> onEdit;
        std::function<void(const QJsonObject&)> onPlaceOrder;
        std::function<void(const QJsonObject&)> onWithdraw;
    };

    explicit QuoteRow(QWidget* parent = nullptr);
    void setQuote(const QJsonObject& quote, Actions actions);
    const QJsonObject& quote() const { return m_quote; }

private:
    QJsonObject m_quote;
    Actions m_actions;
    QLabel* m_title;
    QLabel* m_amount;
    QLabel* m_expires;
    QLabel* m_unavailable;
    ElidedLabel* m_parties;
    ElidedLabel* m_content;
    QLabel* m_providerChip;
    QLabel* m_customerChip;
    QPushButton* m_history;
    QPushButton* m_confirm;
    QPushButton* m_edit;
    QPushButton* m_order;
    QPushButton* m_withdraw;
    QLabel* m_ordered;
};

} // namespace yvn
