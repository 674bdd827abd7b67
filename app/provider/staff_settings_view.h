#pragma once

#include "app_export.h"
#include "provider/account_entries.h"

#include <QScrollArea>

class QLabel;

namespace yvn {

class HomePageState;

// The staff member's module "我的设置": who is signed in, password and devices, the block
// list, the background and the update check. Nothing of the institution's settings.
class YVN_APP_EXPORT StaffSettingsView : public QScrollArea {
    Q_OBJECT
public:
    StaffSettingsView(HomePageState& state, AccountEntries entries, QWidget* parent = nullptr);

private:
    void refresh();

    HomePageState& m_state;
    QLabel* m_name;
};

} // namespace yvn
