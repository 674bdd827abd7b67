#pragma once

#include "app_export.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class ElidedLabel;

// One order in the order panel: parties, service and amount, the progress of its four steps,
// the fold-out details with its history, its requests and the actions the user has on it.
// Reused across refreshes for the same order id.
class YVN_APP_EXPORT OrderCard : public QFrame {
    Q_OBJECT
public:
    struct Context {
        bool providerView = false;
        bool canAct = false;
        std::optional<qint64> currentUserId;
        std::function<void(const QString&)> onContact;
        std::function<void(const QJsonObject&, bool)> onDecide;
        std::function<void(const QJsonObject&)> onRequestCancel;
        std::function<void(const QJsonObject&)> onAssignStaff;
        std::function<void(const QJsonObject&)> onReport;
        std::function<void(const QJsonObject&)> onExport;
        std::function<void(const QJsonObject&, const QString&)> onChangeStatus;
    };

    explicit OrderCard(QWidget* parent = nullptr);
    void setOrder(const QJsonObject& order, Context context);
    const QJsonObject& order() const { return m_order; }
    // Label and target of the main action; empty when none is offered.
    QString mainActionTarget() const { return m_mainTarget; }

private:
    void rebuildDetails();
    void rebuildRequests();

    QJsonObject m_order;
    Context m_context;
    bool m_filled = false;
    QString m_mainTarget;
    ElidedLabel* m_party;
    QLabel* m_status;
    QLabel* m_title;
    QLabel* m_amount;
    QWidget* m_steps;
    QList<QWidget*> m_stepBars;
    QToolButton* m_fold;
    QLabel* m_created;
    QWidget* m_details;
    QVBoxLayout* m_detailLines;
    QPushButton* m_contact;
    QPushButton* m_assign;
    QPushButton* m_report;
    QPushButton* m_export;
    QPushButton* m_requestCancel;
    QWidget* m_requests;
    QVBoxLayout* m_requestLines;
    QPushButton* m_main;
};

} // namespace yvn
