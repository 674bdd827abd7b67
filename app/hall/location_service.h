#pragma once

#include "app_export.h"
#include "platform/location_access.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace yvn {

// One position fix: checks that the system service is on and that the permission is
// granted (asking once when it may still be asked). Fails with a message for the user;
// the time-out of the fix passes through as PositionTimeout.
YVN_APP_EXPORT QCoro::Task<GeoPoint> locateOnce(std::shared_ptr<LocationAccess> access);

} // namespace yvn
