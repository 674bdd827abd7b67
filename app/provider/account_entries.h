#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace yvn {

class HomePageState;

// The account entries a workbench's settings module offers, handed in by the page that
// composes it; an entry left empty shows no control.
struct AccountEntries {
    std::function<void()> privacyRequests; // "个人信息与账号申请"
    std::function<void()> myReports;       // "投诉与申诉"
    std::function<void()> changePassword;  // "修改密码"
    std::function<void()> manageSessions;  // "设备会话" / "登录设备"
    std::function<void()> manageBlocks;    // "屏蔽名单"
    std::function<void()> deactivate;      // "停用账号"
    // Builds the update check tile inside the given parent.
    std::function<QWidget*(QWidget*)> updateTile;
    // Builds a settings row (icon, title, action), the shared row of the account pages.
    std::function<QWidget*(QWidget*, const QString&, std::function<void()>)> settingRow;
};

// The entries of the module "机构设置": records, security, deactivation and the update check.
YVN_APP_EXPORT AccountEntries institutionAccountEntries(HomePageState& state);
// The entries of a staff member's "我的设置": password, devices and blocks rows and
// the update check.
YVN_APP_EXPORT AccountEntries staffAccountEntries(HomePageState& state);

} // namespace yvn
