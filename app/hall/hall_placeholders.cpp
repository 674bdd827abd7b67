// Temporary hall entry points until the service hall lands; delete this file then.
#include "shell/home_page_state.h"

#include <QLabel>

namespace yvn {

QCoro::Task<> HomePageState::_loadServices() { co_return; }
QCoro::Task<> HomePageState::_loadContent() { co_return; }
QCoro::Task<> HomePageState::_showCityPicker() { co_return; }
QWidget* HomePageState::_homePage() { return new QLabel(QStringLiteral("首页")); }
QWidget* HomePageState::_policiesPage() { return new QLabel(QStringLiteral("政策")); }
QWidget* HomePageState::_servicesPage() { return new QLabel(QStringLiteral("服务大厅")); }

} // namespace yvn
