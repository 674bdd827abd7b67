#pragma once

#include "devices/devices_export.h"
#include "platform/location_access.h"

#include <chrono>

namespace yvn {

// The platform geolocation service through QtPositioning's default source. Qt 6.4 has no
// permission API: a source that exists counts as usable while in use, and a refusal by the
// system surfaces when the fix is asked for.
class YVN_DEVICES_EXPORT SystemLocationAccess : public LocationAccess {
public:
    explicit SystemLocationAccess(std::chrono::milliseconds fixLimit = std::chrono::seconds(20));

    QCoro::Task<bool> locationServiceEnabled() override;
    QCoro::Task<LocationPermission> permissionStatus() override;
    QCoro::Task<LocationPermission> askPermission() override;
    // Throws PositionTimeout when no fix arrives within the limit.
    QCoro::Task<GeoPoint> currentPosition() override;

private:
    std::chrono::milliseconds m_fixLimit;
};

} // namespace yvn
