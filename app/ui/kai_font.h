#pragma once

#include "app_export.h"

#include <QFont>

namespace yvn::theme {

// The Kai face of the slogans (kaiFontFamilies), drawn without hinting; the caller sets its
// size and weight.
YVN_APP_EXPORT QFont kaiFont();

} // namespace yvn::theme
