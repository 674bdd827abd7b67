#pragma once

#include "app_export.h"
#include "ui/line_icon.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace yvn {

enum class HallAccent { Blue, Green, Amber };

YVN_APP_EXPORT QColor accentColor(HallAccent accent);
YVN_APP_EXPORT QColor accentTint(HallAccent accent);

// The regions a service or institution serves, joined by "、"; "未填写" when it names none.
YVN_APP_EXPORT QString serviceRegionLabel(const QJsonObject& record);

struct HallCategory {
    QString name;
    LineIcon icon;
    HallAccent accent;
};

// The eight categories of the home grid, in grid order.
YVN_APP_EXPORT const QList<HallCategory>& hallCategories();
// The 28 categories of the all-categories dialog, in dialog order.
YVN_APP_EXPORT const QStringList& allServiceCategories();
// Chips of the policy page after "全部".
YVN_APP_EXPORT const QStringList& policyCategories();
// Quick choices of the city dialog.
YVN_APP_EXPORT const QStringList& cityChoices();

inline const QString kWholeCountry = QStringLiteral("全国");

} // namespace yvn
