#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace yvn::dev {

// An offline table of city areas (centre and radius), enough to name the browsing city for
// a coordinate without an online geocoder.
struct CityArea {
    QString name;     // "杭州"
    QString province; // "浙江省"
    double latitude;
    double longitude;
    double radiusKm;
};

// The city whose area holds the point; of overlapping areas the nearest centre wins.
std::optional<CityArea> cityAt(double latitude, double longitude);

// Comparable form of a city or province name: trimmed, one trailing "市", "省" or "自治区"
// removed ("杭州市" and "杭州" meet). "全国" stays as it is.
QString regionKey(const QString& name);

// Keys a listing for `region` matches: the city itself, its province, and the whole country.
QStringList regionMatchKeys(const QString& region);

inline const QString kWholeCountry = QStringLiteral("全国");

} // namespace yvn::dev
