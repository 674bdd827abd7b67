// Temporary hall entry points until the service hall lands; delete this file then.
#include "shell/home_page_state.h"

#include <QLabel>

namespace yvn {

// Finishes without suspending, so an awaiting caller carries on at once with the region unchanged.
QCoro::Task<> HomePageState::_showCityPicker() {
    co_return;
}
QWidget* HomePageState::_homePage() {
    // The label has no parent, so the caller must take ownership of it.
    return new QLabel(QStringLiteral("首页"));
}
QWidget* HomePageState::_policiesPage() {
    return new QLabel(QStringLiteral("政策"));
}
QCoro::Task<> HomePageState::_showServiceCategories() {
    co_return;
}
QWidget* HomePageState::_policyCard(const QJsonObject&) {
    // Null stands for no card; test for it before adding the result to a layout.
    return nullptr;
}
QCoro::Task<> HomePageState::_showArticle(QJsonObject) {
    co_return;
}
QCoro::Task<> HomePageState::_openPolicySource(QString) {
    co_return;
}
QCoro::Task<> HomePageState::_showPolicyReminders() {
    co_return;
}
QCoro::Task<> HomePageState::_policyReminderSettings() {
    co_return;
}

} // namespace yvn
