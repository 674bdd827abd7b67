/*
 * Supplies the hall's shared vocabulary: accent colours, the region text of a service record, and
 * the fixed lists of categories and cities. Each list is a local static built on the first call
 * and returned by const reference, so callers share one instance that they cannot change and may
 * keep the reference while the program runs.
 */
#include "hall/hall_vocabulary.h"

#include "ui/theme.h"

#include <QJsonArray>

namespace yvn {

QColor accentColor(HallAccent accent) {
    // With no default label, a compiler can warn about an accent added later; until it is handled
    // here it falls through to blue.
    switch (accent) {
    case HallAccent::Green:
        return theme::kAccentGreen;
    case HallAccent::Amber:
        return theme::kAccentAmber;
    case HallAccent::Blue:
        break;
    }
    return theme::kAccentBlue;
}

QColor accentTint(HallAccent accent) {
    // Keep the cases in step with accentColor(): the tile fills its box with this tint and draws
    // the icon and outline in the matching colour.
    switch (accent) {
    case HallAccent::Green:
        return theme::kAccentGreenTint;
    case HallAccent::Amber:
        return theme::kAccentAmberTint;
    case HallAccent::Blue:
        break;
    }
    return theme::kAccentBlueTint;
}

QString serviceRegionLabel(const QJsonObject& record) {
    QStringList regions;
    // A missing or non-array field reads as an empty array and ends in the "未填写" text. Values that
    // are not strings are converted, so ["武汉", 42] becomes "武汉、42".
    for (const QJsonValue& region : record.value(QStringLiteral("service_regions")).toArray())
        regions.append(region.isString() ? region.toString() : region.toVariant().toString());
    return regions.isEmpty() ? QStringLiteral("未填写") : regions.join(QStringLiteral("、"));
}

const QList<HallCategory>& hallCategories() {
    // Accents repeat in the order blue, green, amber. Each name is also in allServiceCategories(),
    // so a renamed category has to change in both lists.
    static const QList<HallCategory> categories{
        {QStringLiteral("工商代办"), LineIcon::Building, HallAccent::Blue},
        {QStringLiteral("代理记账"), LineIcon::Calculator, HallAccent::Green},
        {QStringLiteral("商标专利"), LineIcon::Award, HallAccent::Amber},
        {QStringLiteral("项目申报"), LineIcon::Assignment, HallAccent::Blue},
        {QStringLiteral("企业管理"), LineIcon::People, HallAccent::Green},
        {QStringLiteral("税务咨询"), LineIcon::Receipt, HallAccent::Amber},
        {QStringLiteral("审计服务"), LineIcon::DocumentTick, HallAccent::Blue},
        {QStringLiteral("法律服务"), LineIcon::Scale, HallAccent::Green},
    };
    return categories;
}

const QStringList& allServiceCategories() {
    // The full set of 28, in an order of its own; the tiles above show eight of them.
    static const QStringList categories{
        QStringLiteral("工商代办"), QStringLiteral("代理记账"), QStringLiteral("商标专利"),
        QStringLiteral("资产评估"), QStringLiteral("法律服务"), QStringLiteral("项目申报"),
        QStringLiteral("企业管理"), QStringLiteral("税务咨询"), QStringLiteral("审计服务"),
        QStringLiteral("上市辅导"), QStringLiteral("天使投资"), QStringLiteral("建筑设计"),
        QStringLiteral("工程监管"), QStringLiteral("工程造价"), QStringLiteral("文化经纪"),
        QStringLiteral("文化传播"), QStringLiteral("演出礼仪"), QStringLiteral("体育经纪"),
        QStringLiteral("教育咨询"), QStringLiteral("出国留学"), QStringLiteral("广告设计"),
        QStringLiteral("广告传播"), QStringLiteral("招标代理"), QStringLiteral("保险代理"),
        QStringLiteral("其他服务"), QStringLiteral("贷款"),     QStringLiteral("担保"),
        QStringLiteral("资质类"),
    };
    return categories;
}

const QStringList& policyCategories() {
    // Separate from the service categories, although "项目申报" occurs in both.
    static const QStringList categories{
        QStringLiteral("招考录用"), QStringLiteral("政府采购"), QStringLiteral("项目申报"),
        QStringLiteral("通知公告"), QStringLiteral("工信"),     QStringLiteral("科技"),
        QStringLiteral("财税"),
    };
    return categories;
}

const QStringList& cityChoices() {
    // The picker makes one chip per entry in this order, and the chip's text becomes the region
    // unchanged. The first entry stands for the whole country, not a city.
    static const QStringList cities{
        QStringLiteral("全国"), QStringLiteral("北京"), QStringLiteral("上海"),
        QStringLiteral("广州"), QStringLiteral("深圳"), QStringLiteral("杭州"),
        QStringLiteral("武汉"), QStringLiteral("成都"), QStringLiteral("随州"),
    };
    return cities;
}

} // namespace yvn
