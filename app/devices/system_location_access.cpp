/*
 * Asks Qt's default positioning source whether location can be used, and for a single fix. Each
 * query builds a source of its own and drops it afterwards, so the object keeps nothing but the
 * time limit. currentPosition() turns the source's signals into one awaited result through a latch
 * and reports failures as exceptions.
 */
#include "devices/system_location_access.h"

#include "platform/one_shot_latch.h"
#include "platform/position_timeout.h"

#include <QGeoPositionInfoSource>
#include <memory>

namespace yvn {

namespace {

// Null when Qt finds no usable positioning plugin, so callers test the result first. There is no
// parent: the returned pointer is the only owner.
std::unique_ptr<QGeoPositionInfoSource> defaultSource() {
    return std::unique_ptr<QGeoPositionInfoSource>(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
}

} // namespace

SystemLocationAccess::SystemLocationAccess(std::chrono::milliseconds fixLimit)
    : m_fixLimit(fixLimit) {}

QCoro::Task<bool> SystemLocationAccess::locationServiceEnabled() {
    const auto source = defaultSource();
    co_return source &&
        source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> SystemLocationAccess::permissionStatus() {
    const auto source = defaultSource();
    if (!source)
        co_return LocationPermission::Unable;
    co_return source->error() == QGeoPositionInfoSource::AccessError
        ? LocationPermission::DeniedForever
        : LocationPermission::WhileInUse;
}

QCoro::Task<LocationPermission> SystemLocationAccess::askPermission() {
    // The system asks the user itself when the first fix is requested.
    return permissionStatus();
}

QCoro::Task<GeoPoint> SystemLocationAccess::currentPosition() {
    std::shared_ptr<QGeoPositionInfoSource> source = defaultSource();
    if (!source)
        throw PlainError(QStringLiteral("系统定位未开启，请手动选择城市。"));
    // One fix at low accuracy is enough to tell the city.
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    OneShotLatch latch;
    GeoPoint point;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &latch,
                     [&latch, &point](const QGeoPositionInfo& info) {
                         // An invalid fix leaves the latch shut, and the wait goes on until a
                         // valid one, an error or the limit.
                         if (!info.isValid())
                             return;
                         point = {info.coordinate().latitude(), info.coordinate().longitude()};
                         latch.open();
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &latch,
                     [&latch, &error](QGeoPositionInfoSource::Error e) {
                         error = e;
                         latch.fail();
                     });
    // Both the latch and the source get the limit, so the wait ends even if the source never
    // reports its own timeout.
    latch.openAfter(m_fixLimit);
    source->requestUpdate(int(m_fixLimit.count()));
    co_await latch.wait();
    // A timeout reported by the source also fails the latch, so the specific causes are tested
    // before the general failure below.
    if (latch.timedOut() || error == QGeoPositionInfoSource::UpdateTimeoutError)
        throw PositionTimeout();
    if (error == QGeoPositionInfoSource::AccessError)
        throw PlainError(QStringLiteral("未获得定位权限，你仍可手动选择城市。"));
    if (latch.failed())
        throw PlainError(QStringLiteral("无法获取当前位置，请手动选择城市。"));
    co_return point;
}

} // namespace yvn
