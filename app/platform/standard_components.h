#pragma once

#include "app_export.h"

#include <QString>

namespace yvn {

// Installs the real Qt implementation of a platform component into Platform::instance().
YVN_APP_EXPORT bool registerStandardComponent(const QString& name);

} // namespace yvn
