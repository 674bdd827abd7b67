#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QMetaType>
#include <QRect>
#include <QString>

class QPainter;

namespace yvn {

// What a policy card shows. Guests see the title with a lock; logged-in users also the
// tags and the source line.
struct PolicyCardData {
    QString title;
    QString category;
    QString region;
    QString source;
    QString date;
    bool guest = true;

    static PolicyCardData from(const QJsonObject& item, bool guest);
};

// Paints the card into the rectangle; the card widget and the list's rows share it.
YVN_APP_EXPORT void paintPolicyCard(QPainter& painter, const QRect& rect,
                                    const PolicyCardData& card, bool hovered);
// The height of the card at this width: as many title lines as the title takes (at most
// two), and the tag row and the source line only where the card shows them.
YVN_APP_EXPORT int policyCardHeight(const PolicyCardData& card, int width);

} // namespace yvn

Q_DECLARE_METATYPE(yvn::PolicyCardData)
