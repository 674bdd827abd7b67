/*
 * Exports marked symbols while the library is built, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(YVN_APP_BUILD)
#define YVN_APP_EXPORT Q_DECL_EXPORT
#else
#define YVN_APP_EXPORT Q_DECL_IMPORT
#endif
