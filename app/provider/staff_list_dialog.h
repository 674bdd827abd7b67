#pragma once

#include "app_export.h"
#include "ui/keyed_rows.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace yvn {

class WorkbenchCard;

// "客服人员": the institution's staff accounts with reset and enable/disable per row, and
// "新增客服". The list lives only in this dialog; the owner hands in each new answer.
class YVN_APP_EXPORT StaffListDialog : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> add;
        std::function<void(QJsonObject)> reset;
        std::function<void(QJsonObject)> toggle;
    };

    StaffListDialog(const QList<QJsonObject>& staff, Actions actions, QWidget* parent = nullptr);
    void setStaff(const QList<QJsonObject>& staff);
    WorkbenchCard* rowFor(qint64 id) const { return m_rows.row(id); }
    int rowCount() const { return int(m_rows.size()); }

private:
    WorkbenchCard* makeRow(qint64 id);

    Actions m_actions;
    QVBoxLayout* m_list;
    QLabel* m_empty;
    KeyedRows<WorkbenchCard> m_rows{m_list};
};

} // namespace yvn
