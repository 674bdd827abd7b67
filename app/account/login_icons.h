#pragma once

#include <QIcon>

namespace yvn::loginIcons {

// Small line icons of the login fields, drawn in code so that no icon theme is needed.
QIcon person();
QIcon lock();
QIcon eye(bool crossed);

} // namespace yvn::loginIcons
