#pragma once

#include "app_export.h"
#include "platform/url_launcher.h"

namespace yvn {

// Hands addresses to the system's default browser through QDesktopServices.
class YVN_APP_EXPORT DesktopUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override;
};

} // namespace yvn
