#pragma once

#include "app_export.h"

#include <QScrollArea>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace yvn {

class FittedListView;
class HomePageState;
class InstitutionGroupModel;
class ListFailureCard;
class SectionHeader;
class ServiceHallHeader;

// "服务大厅": the hall header, then the loaded services grouped by institution. Built once;
// it follows the state in place.
class YVN_APP_EXPORT ServicesView : public QScrollArea {
    Q_OBJECT
public:
    explicit ServicesView(HomePageState& state, QWidget* parent = nullptr);

    InstitutionGroupModel* model() const { return m_model; }
    FittedListView* list() const { return m_list; }

private:
    void refresh();

    HomePageState& m_state;
    QVBoxLayout* m_column;
    ServiceHallHeader* m_header;
    SectionHeader* m_section;
    QProgressBar* m_progress;
    ListFailureCard* m_failure = nullptr;
    QWidget* m_empty;
    QLabel* m_emptyHint;
    InstitutionGroupModel* m_model;
    FittedListView* m_list;
    QPushButton* m_more;
    QLabel* m_footer;
};

} // namespace yvn
