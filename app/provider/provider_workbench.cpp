/*
 * Assembles the institution owner's page from three modules and ties it to navigation.
 * _providerPage() passes builder functions to ProviderWorkbench, which hands them on to
 * AccountModules as the modules' content. A listener on the state's changed signal then selects
 * the requested module whenever the user comes back to the page.
 */
#include "provider/provider_workbench.h"

#include "profile/account_modules.h"
#include "provider/account_entries.h"
#include "provider/provider_services_view.h"
#include "provider/provider_settings_view.h"
#include "state/home_page_state.h"
#include "state/transactions_side.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace yvn {

ProviderWorkbench::ProviderWorkbench(int initialTab, Builder servicesTab, Builder transactionsTab,
                                     Builder settingsTab, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("providerPage"));
    m_modules = new AccountModules(
        QStringLiteral("机构工作台"),
        {AccountModule{QStringLiteral("服务管理"), LineIcon::Storefront, std::move(servicesTab)},
         AccountModule{QStringLiteral("交易情况"), LineIcon::Article, std::move(transactionsTab)},
         AccountModule{QStringLiteral("机构设置"), LineIcon::Gear, std::move(settingsTab)}},
        initialTab, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modules);
}

QWidget* HomePageState::_providerPage() {
    // The builders can run later than this method, so they hold a guarded pointer and return a
    // blank widget if the state is gone.
    QPointer<HomePageState> alive = _alive();
    auto* page = new ProviderWorkbench(
        _providerInitialTab,
        [alive]() -> QWidget* { return alive ? new ProviderServicesView(*alive) : new QWidget; },
        [alive]() -> QWidget* {
            return alive ? alive->_transactionsView(TransactionsSide::Institution) : new QWidget;
        },
        [alive]() -> QWidget* {
            return alive ? new ProviderSettingsView(*alive, institutionAccountEntries(*alive))
                         : new QWidget;
        });
    // The page is built once and kept; each later arrival on the workbench opens the module
    // navigation asked for (the home page's shortcut asks for the transactions).
    auto shownBefore = std::make_shared<bool>(true);
    QPointer<ProviderWorkbench> guard(page);
    connect(this, &HomePageState::changed, page, [alive, guard, shownBefore] {
        if (!alive || !guard)
            return;
        const bool shown = alive->_navIndex == NavAccount;
        // Acts only on the step from hidden to shown. The flag starts true, so the first signal
        // does not override the initial tab; leaving sets it false and returning selects the tab.
        // Changes while the page stays open leave the user's module alone.
        if (shown && !*shownBefore)
            guard->modules()->select(alive->_providerInitialTab);
        *shownBefore = shown;
    });
    return page;
}

} // namespace yvn
