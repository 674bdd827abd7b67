#pragma once

#include <qcoro/qcorotask.h>

namespace yvn {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint&) const = default;
};

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always, Unable };

// How the location lookup reaches the platform's geolocation service.
class LocationAccess {
public:
    virtual ~LocationAccess() = default;
    virtual QCoro::Task<bool> locationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> permissionStatus() = 0;
    virtual QCoro::Task<LocationPermission> askPermission() = 0;
    // One low-accuracy fix within 20 seconds; throws a time-out failure otherwise.
    virtual QCoro::Task<GeoPoint> currentPosition() = 0;
};

} // namespace yvn
