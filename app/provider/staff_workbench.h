#pragma once

#include "app_export.h"

#include <QWidget>
#include <functional>

namespace yvn {

class AccountModules;

// "客服工作台": a staff member's page with "订单跟进" (what is assigned to them) and
// "我的设置"; it replaces the account page for every staff account.
class YVN_APP_EXPORT StaffWorkbench : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;
    StaffWorkbench(Builder ordersModule, Builder settingsModule, QWidget* parent = nullptr);
    AccountModules* modules() const { return m_modules; }

private:
    AccountModules* m_modules;
};

} // namespace yvn
