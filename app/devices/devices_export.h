/*
 * Exports marked symbols while the devices module is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(YVN_DEVICES_BUILD)
#define YVN_DEVICES_EXPORT Q_DECL_EXPORT
#else
#define YVN_DEVICES_EXPORT Q_DECL_IMPORT
#endif
