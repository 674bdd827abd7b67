#pragma once

#include "app_export.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace yvn {

inline const QString kDevelopmentApiBase = QStringLiteral("http://127.0.0.1:8000");

// Trims white space and removes every trailing "/", also with white space between them.
YVN_APP_EXPORT QString normalizeApiBaseUrl(const QString& candidate);
YVN_APP_EXPORT bool isValidApiBaseUrl(const QString& text);
// Built-in production base first, then the local launcher, then the saved address,
// then the development default.
YVN_APP_EXPORT QString resolveApiBaseUrl(const std::optional<QString>& launch,
                                         const std::optional<QString>& saved,
                                         const QString& productionBase);
YVN_APP_EXPORT QString resolveApiBaseUrl(const std::optional<QString>& launch,
                                         const std::optional<QString>& saved);
// The production base this build was made with (empty for a development build).
YVN_APP_EXPORT QString builtInProductionApiBase();
// The raw value of YVN_LAUNCH_API_BASE_URL, or none when the variable is not set.
YVN_APP_EXPORT std::optional<QString> launchApiBaseFromEnvironment();
YVN_APP_EXPORT QUrl realtimeUriForApiBase(const QString& base);
// The text of _apiRoot as requests see it: trimmed, one trailing "/" removed.
YVN_APP_EXPORT QString effectiveApiBase(const QString& apiRootText);

} // namespace yvn
