#pragma once

#include "app_export.h"

#include <QWidget>
#include <functional>

namespace yvn {

class AccountModules;

// The customer's own page "我的": the module switcher with "我的交易" and "我的设置", each
// built by the given operation whenever it is selected.
class YVN_APP_EXPORT CustomerWorkbench : public QWidget {
    Q_OBJECT
public:
    CustomerWorkbench(std::function<QWidget*()> transactionsModule,
                      std::function<QWidget*()> settingsModule, QWidget* parent = nullptr);
    AccountModules* modules() const { return m_modules; }

private:
    AccountModules* m_modules;
};

} // namespace yvn
