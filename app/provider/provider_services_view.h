#pragma once

#include "app_export.h"
#include "ui/keyed_rows.h"

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace yvn {

class HomePageState;
class ListFailureCard;
class WorkbenchCard;

// The module "服务管理": the owner's services, one card each, with edit and listing
// buttons. Built once; rows are kept by service id and updated in place.
class YVN_APP_EXPORT ProviderServicesView : public QScrollArea {
    Q_OBJECT
public:
    explicit ProviderServicesView(HomePageState& state, QWidget* parent = nullptr);
    // The card of a service, for tests and accessibility; none when not shown.
    WorkbenchCard* cardFor(qint64 id) const { return m_rows.row(id); }

private:
    void refresh();
    WorkbenchCard* makeRow(qint64 id);

    HomePageState& m_state;
    QVBoxLayout* m_column;
    QVBoxLayout* m_list;
    QLabel* m_empty;
    ListFailureCard* m_failure = nullptr;
    KeyedRows<WorkbenchCard> m_rows{m_list};
};

} // namespace yvn
