#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

namespace yvn {

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl url) {
    // Only web addresses: anything else could start a local program.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace yvn
