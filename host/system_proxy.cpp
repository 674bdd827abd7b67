#include "system_proxy.h"

#include <QNetworkProxyFactory>

namespace yvn::host {

void followSystemProxy() {
    // Qt asks the system only for remote hosts: 127.0.0.1, where the development launcher
    // runs, and every other loopback address always go direct, whether or not no_proxy
    // lists them (a proxy elsewhere on the network could not reach them anyway).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

} // namespace yvn::host
