/*
 * Fills a page edge to edge with one module switcher. The two content builders are moved into the
 * switcher's entries and are not called here, so the page itself holds nothing but the pointer to
 * the switcher, its child.
 */
#include "profile/customer_workbench.h"

#include "profile/account_modules.h"

#include <QVBoxLayout>

namespace yvn {

CustomerWorkbench::CustomerWorkbench(std::function<QWidget*()> transactionsModule,
                                     std::function<QWidget*()> settingsModule, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("profilePage"));
    m_modules = new AccountModules(
        QStringLiteral("我的"),
        {AccountModule{QStringLiteral("我的交易"), LineIcon::Article,
                       std::move(transactionsModule)},
         AccountModule{QStringLiteral("我的设置"), LineIcon::Gear, std::move(settingsModule)}},
        0, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modules);
}

} // namespace yvn
