// The institution and staff workbenches arrive with later parts of the workbench.
// Until then each destination shows its title and says so; each builder is replaced by
// the real page of its part.
#include "shell/account_card.h"
#include "shell/home_page_state.h"
#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace yvn {

namespace {

QWidget* upcomingPage(HomePageState& state, const QString& role, const QString& title,
                      const QString& line, std::optional<bool> accountCard = std::nullopt,
                      QWidget* content = nullptr) {
    auto* page = new QWidget;
    page->setObjectName(role);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    if (accountCard)
        column->addWidget(new AccountCard(state, *accountCard, page));
    column->addWidget(state._sectionHeader(title));
    auto* text = new QLabel(line, page);
    text->setObjectName(QStringLiteral("upcomingText"));
    text->setWordWrap(true);
    theme::setTextStyle(text, theme::TextStyle::BodyLarge);
    column->addWidget(text);
    if (content)
        column->addWidget(content, 1);
    else
        column->addStretch(1);
    return page;
}

} // namespace

QWidget* HomePageState::_providerPage() {
    return upcomingPage(*this, QStringLiteral("providerPage"), QStringLiteral("机构工作台"),
                        QStringLiteral("机构工作台的服务管理与机构设置正在路上，敬请期待。"), true,
                        _transactionsView(TransactionsSide::Institution));
}

QWidget* HomePageState::_staffPage() {
    return upcomingPage(*this, QStringLiteral("staffPage"), QStringLiteral("员工工作台"),
                        QStringLiteral("员工工作台的会话跟进正在路上，敬请期待。"), false,
                        _transactionsView(TransactionsSide::Staff));
}

} // namespace yvn
