#pragma once

#include "app_export.h"

#include <QString>

namespace yvn {

// Where Qt's own catalogs are: beside the program on Windows (the installer ships them in
// "translations"), the system's Qt translations elsewhere.
YVN_APP_EXPORT QString qtTranslationsFolder();

// Puts Qt's own texts (text field menus, the file dialog, standard buttons) into Simplified
// Chinese, like every other text of the program. Only the base catalog is read where the
// modules' catalogs lie apart: the others hold texts this program never shows. Idempotent; false
// when the catalog is missing, and the program then goes on with Qt's English texts.
YVN_APP_EXPORT bool installQtTranslations();

} // namespace yvn
