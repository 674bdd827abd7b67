#pragma once

#include "app_export.h"

#include "provider/account_entries.h"

#include <QScrollArea>

namespace yvn {

class HomePageState;
class WorkbenchCard;

// The module "机构设置": staff, institution records (privacy requests, reports,
// qualification review and location) and the account and security entries.
class YVN_APP_EXPORT ProviderSettingsView : public QScrollArea {
    Q_OBJECT
public:
    ProviderSettingsView(HomePageState& state, AccountEntries entries, QWidget* parent = nullptr);

private:
    void refresh();

    HomePageState& m_state;
    WorkbenchCard* m_qualification;
    WorkbenchCard* m_location;
};

} // namespace yvn
