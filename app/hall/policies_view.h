#pragma once

#include "app_export.h"

#include <QList>
#include <QScrollArea>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace yvn {

class FittedListView;
class HomePageState;
class ListFailureCard;
class PolicyListModel;

// "政策": search, reminder buttons, category chips and the loaded policy items. Built once;
// it follows the state in place.
class YVN_APP_EXPORT PoliciesView : public QScrollArea {
    Q_OBJECT
public:
    explicit PoliciesView(HomePageState& state, QWidget* parent = nullptr);

    PolicyListModel* model() const { return m_model; }
    FittedListView* list() const { return m_list; }

private:
    void refresh();

    HomePageState& m_state;
    QVBoxLayout* m_column;
    QLineEdit* m_search;
    QWidget* m_reminderRow;
    QList<QPushButton*> m_chips;
    QProgressBar* m_progress;
    ListFailureCard* m_failure = nullptr;
    QLabel* m_empty;
    PolicyListModel* m_model;
    FittedListView* m_list;
    QPushButton* m_more;
    QLabel* m_count;
};

} // namespace yvn
