/*
 * Obtains one position, going from the system switch to the permission to the fix and stopping at
 * the first obstacle.
 */
#include "hall/location_service.h"

#include "base/request_errors.h"

namespace yvn {

// Taken by value, so the coroutine keeps the object alive while suspended.
QCoro::Task<GeoPoint> locateOnce(std::shared_ptr<LocationAccess> access) {
    if (!co_await access->locationServiceEnabled())
        throw PlainError(QStringLiteral("系统定位未开启，请手动选择城市。"));
    LocationPermission permission = co_await access->permissionStatus();
    // Only Denied leads to a request; other statuses without a grant go straight to the final
    // error.
    if (permission == LocationPermission::Denied)
        permission = co_await access->askPermission();
    if (permission == LocationPermission::WhileInUse || permission == LocationPermission::Always)
        co_return co_await access->currentPosition();
    throw PlainError(QStringLiteral("未获得定位权限，你仍可手动选择城市。"));
}

} // namespace yvn
