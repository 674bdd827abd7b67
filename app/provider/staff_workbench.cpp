/*
 * Puts two staff modules, orders and settings, into one AccountModules widget that fills the page.
 * The page knows the modules only as builder functions; HomePageState::_staffPage supplies them
 * and ties them to the state.
 */
#include "provider/staff_workbench.h"

#include "profile/account_modules.h"
#include "provider/account_entries.h"
#include "provider/staff_settings_view.h"
#include "state/home_page_state.h"
#include "state/transactions_side.h"

#include <QPointer>
#include <QVBoxLayout>

namespace yvn {

StaffWorkbench::StaffWorkbench(Builder ordersModule, Builder settingsModule, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("staffPage"));
    m_modules = new AccountModules(
        QStringLiteral("客服工作台"),
        {AccountModule{QStringLiteral("订单跟进"), LineIcon::Article, std::move(ordersModule)},
         AccountModule{QStringLiteral("我的设置"), LineIcon::Gear, std::move(settingsModule)}},
        0, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modules);
}

QWidget* HomePageState::_staffPage() {
    // The builders are stored and may run later, so they hold a guarded pointer that turns null
    // once the state is destroyed. They then return a blank widget, so the caller still gets one.
    QPointer<HomePageState> alive = _alive();
    return new StaffWorkbench(
        [alive]() -> QWidget* {
            // The staff form: institution side, this member's own id, no order actions, no
            // assigning and no complaints.
            return alive ? alive->_transactionsView(TransactionsSide::Staff) : new QWidget;
        },
        [alive]() -> QWidget* {
            return alive ? new StaffSettingsView(*alive, staffAccountEntries(*alive)) : new QWidget;
        });
}

} // namespace yvn
