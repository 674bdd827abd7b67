#pragma once

#include <QUrl>
#include <qcoro/qcorotask.h>

namespace yvn {

// Opens an address in the system's default browser.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the system accepted the address.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

} // namespace yvn
