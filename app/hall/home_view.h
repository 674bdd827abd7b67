#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QList>
#include <QScrollArea>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace yvn {

class HomePageState;
class ListFailureCard;
class ServiceCategoriesGrid;

// "首页": banner, shortcuts, the category grid and the five latest policies. Built once; it
// follows the state in place.
class YVN_APP_EXPORT HomeView : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeView(HomePageState& state, QWidget* parent = nullptr);
    ServiceCategoriesGrid* grid() const { return m_grid; }

private:
    void refresh();
    void refreshPolicies();

    HomePageState& m_state;
    QVBoxLayout* m_column;
    QPushButton* m_trades;
    ServiceCategoriesGrid* m_grid;
    QProgressBar* m_progress;
    ListFailureCard* m_failure = nullptr;
    QLabel* m_empty;
    QVBoxLayout* m_policies;
    QList<QJsonObject> m_shown;
    bool m_shownGuest = true;
};

} // namespace yvn
