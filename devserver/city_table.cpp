/*
 * Names the city around a coordinate and turns city or province names into keys by which listings
 * can be matched. Both jobs read the same constant table: cityAt() measures the distance to each
 * centre, while regionMatchKeys() looks a name up to find its province. Names are compared only in
 * the short form that regionKey() gives, so code that stores a key and code that searches for it
 * must both go through that function.
 */
#include "city_table.h"

#include <QList>

#include <cmath>
#include <numbers>

namespace yvn::dev {

namespace {

// Names stand here in the form regionKey() returns, because regionMatchKeys() compares them with a
// key directly; a row named "杭州市" would not be found. Provinces keep their full form and are
// shortened when they are used.
const QList<CityArea>& cityAreas() {
    static const QList<CityArea> areas = {
        {QStringLiteral("北京"), QStringLiteral("北京市"), 39.9042, 116.4074, 95},
        {QStringLiteral("天津"), QStringLiteral("天津市"), 39.3434, 117.3616, 80},
        {QStringLiteral("上海"), QStringLiteral("上海市"), 31.2304, 121.4737, 75},
        {QStringLiteral("重庆"), QStringLiteral("重庆市"), 29.5630, 106.5516, 110},
        {QStringLiteral("广州"), QStringLiteral("广东省"), 23.1291, 113.2644, 65},
        {QStringLiteral("深圳"), QStringLiteral("广东省"), 22.5431, 114.0579, 45},
        {QStringLiteral("东莞"), QStringLiteral("广东省"), 23.0207, 113.7518, 35},
        {QStringLiteral("佛山"), QStringLiteral("广东省"), 23.0218, 113.1219, 40},
        {QStringLiteral("珠海"), QStringLiteral("广东省"), 22.2710, 113.5767, 35},
        {QStringLiteral("杭州"), QStringLiteral("浙江省"), 30.2741, 120.1551, 75},
        {QStringLiteral("宁波"), QStringLiteral("浙江省"), 29.8683, 121.5440, 60},
        {QStringLiteral("温州"), QStringLiteral("浙江省"), 27.9939, 120.6994, 65},
        {QStringLiteral("南京"), QStringLiteral("江苏省"), 32.0603, 118.7969, 60},
        {QStringLiteral("苏州"), QStringLiteral("江苏省"), 31.2989, 120.5853, 55},
        {QStringLiteral("无锡"), QStringLiteral("江苏省"), 31.4912, 120.3119, 40},
        {QStringLiteral("武汉"), QStringLiteral("湖北省"), 30.5928, 114.3055, 70},
        {QStringLiteral("随州"), QStringLiteral("湖北省"), 31.6902, 113.3826, 55},
        {QStringLiteral("宜昌"), QStringLiteral("湖北省"), 30.6919, 111.2865, 80},
        {QStringLiteral("襄阳"), QStringLiteral("湖北省"), 32.0090, 112.1226, 70},
        {QStringLiteral("成都"), QStringLiteral("四川省"), 30.5728, 104.0668, 75},
        {QStringLiteral("绵阳"), QStringLiteral("四川省"), 31.4675, 104.6796, 70},
        {QStringLiteral("西安"), QStringLiteral("陕西省"), 34.3416, 108.9398, 70},
        {QStringLiteral("长沙"), QStringLiteral("湖南省"), 28.2282, 112.9388, 65},
        {QStringLiteral("郑州"), QStringLiteral("河南省"), 34.7466, 113.6254, 65},
        {QStringLiteral("济南"), QStringLiteral("山东省"), 36.6512, 117.1201, 60},
        {QStringLiteral("青岛"), QStringLiteral("山东省"), 36.0671, 120.3826, 60},
        {QStringLiteral("合肥"), QStringLiteral("安徽省"), 31.8206, 117.2272, 60},
        {QStringLiteral("福州"), QStringLiteral("福建省"), 26.0745, 119.2965, 60},
        {QStringLiteral("厦门"), QStringLiteral("福建省"), 24.4798, 118.0894, 35},
        {QStringLiteral("南昌"), QStringLiteral("江西省"), 28.6820, 115.8579, 60},
        {QStringLiteral("沈阳"), QStringLiteral("辽宁省"), 41.8057, 123.4315, 65},
        {QStringLiteral("大连"), QStringLiteral("辽宁省"), 38.9140, 121.6147, 60},
        {QStringLiteral("长春"), QStringLiteral("吉林省"), 43.8171, 125.3235, 65},
        {QStringLiteral("哈尔滨"), QStringLiteral("黑龙江省"), 45.8038, 126.5350, 70},
        {QStringLiteral("石家庄"), QStringLiteral("河北省"), 38.0428, 114.5149, 60},
        {QStringLiteral("太原"), QStringLiteral("山西省"), 37.8706, 112.5489, 55},
        {QStringLiteral("呼和浩特"), QStringLiteral("内蒙古自治区"), 40.8414, 111.7519, 60},
        {QStringLiteral("昆明"), QStringLiteral("云南省"), 24.8801, 102.8329, 65},
        {QStringLiteral("贵阳"), QStringLiteral("贵州省"), 26.6470, 106.6302, 55},
        {QStringLiteral("南宁"), QStringLiteral("广西壮族自治区"), 22.8170, 108.3665, 65},
        {QStringLiteral("海口"), QStringLiteral("海南省"), 20.0440, 110.1999, 45},
        {QStringLiteral("三亚"), QStringLiteral("海南省"), 18.2528, 109.5119, 45},
        {QStringLiteral("兰州"), QStringLiteral("甘肃省"), 36.0611, 103.8343, 55},
        {QStringLiteral("西宁"), QStringLiteral("青海省"), 36.6171, 101.7782, 45},
        {QStringLiteral("银川"), QStringLiteral("宁夏回族自治区"), 38.4872, 106.2309, 50},
        {QStringLiteral("乌鲁木齐"), QStringLiteral("新疆维吾尔自治区"), 43.8256, 87.6168, 60},
        {QStringLiteral("拉萨"), QStringLiteral("西藏自治区"), 29.6500, 91.1000, 50},
    };
    return areas;
}

// Haversine great-circle distance between two points in degrees: a is the squared half chord on a
// unit sphere, and atan2 turns it into half the angle. Two points on one meridian, one degree of
// latitude apart, give about 111.2 km.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadiusKm = 6371.0;
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    const double dLat = radians(lat2 - lat1);
    const double dLon = radians(lon2 - lon1);
    const double a =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

} // namespace

// Areas overlap, so the scan cannot stop at the first hit. The centre of 佛山 lies about 19 km from
// that of 广州 and so inside both radii (40 and 65 km); its distance of 0 to 佛山 wins. A point
// exactly on a radius counts as inside, and one outside every area gives an empty result.
std::optional<CityArea> cityAt(double latitude, double longitude) {
    std::optional<CityArea> best;
    double bestDistance = 0;
    for (const CityArea& area : cityAreas()) {
        const double distance = distanceKm(latitude, longitude, area.latitude, area.longitude);
        if (distance > area.radiusKm)
            continue;
        // The strict comparison keeps the earlier table row when two centres are equally near.
        if (!best || distance < bestDistance) {
            best = area;
            bestDistance = distance;
        }
    }
    return best;
}

QString regionKey(const QString& name) {
    QString key = name.trimmed();
    // Autonomous regions keep their short name ("广西壮族自治区" -> "广西").
    static const QList<QPair<QString, QString>> autonomous = {
        {QStringLiteral("内蒙古自治区"), QStringLiteral("内蒙古")},
        {QStringLiteral("广西壮族自治区"), QStringLiteral("广西")},
        {QStringLiteral("宁夏回族自治区"), QStringLiteral("宁夏")},
        {QStringLiteral("新疆维吾尔自治区"), QStringLiteral("新疆")},
        {QStringLiteral("西藏自治区"), QStringLiteral("西藏")},
    };
    // Needed before the suffix step, which would leave these names whole. An autonomous region
    // outside this list is returned unchanged.
    for (const auto& [full, brief] : autonomous) {
        if (key == full)
            return brief;
    }
    // The length check protects two-character names that end in "市" themselves, such as "沙市";
    // "杭州市" has three characters and becomes "杭州".
    if (key.size() > 2 &&
        (key.endsWith(QStringLiteral("市")) || key.endsWith(QStringLiteral("省"))))
        key.chop(1);
    return key;
}

// "杭州市" gives 杭州, 浙江 and 全国, in that order. A province matches no row, so "浙江省" gives 浙江 and 全国
// and is not widened to its cities.
QStringList regionMatchKeys(const QString& region) {
    const QString key = regionKey(region);
    QStringList keys{key};
    for (const CityArea& area : cityAreas()) {
        if (area.name == key) {
            const QString provinceKey = regionKey(area.province);
            // For 北京 the province "北京市" shortens to the same key, which must not be listed twice.
            if (!keys.contains(provinceKey))
                keys.append(provinceKey);
            break;
        }
    }
    // Already present when the caller asked for 全国 itself.
    if (!keys.contains(kWholeCountry))
        keys.append(kWholeCountry);
    return keys;
}

} // namespace yvn::dev
