#pragma once

#include "app_export.h"

#include <QWidget>
#include <functional>

namespace yvn {

class AccountModules;

// "机构工作台": the institution owner's page with the modules "服务管理", "交易情况" and
// "机构设置", each built by its own function when it is shown.
class YVN_APP_EXPORT ProviderWorkbench : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;
    ProviderWorkbench(int initialTab, Builder servicesTab, Builder transactionsTab,
                      Builder settingsTab, QWidget* parent = nullptr);
    AccountModules* modules() const { return m_modules; }

private:
    AccountModules* m_modules;
};

} // namespace yvn
