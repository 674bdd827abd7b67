#pragma once

#include "app_export.h"

#include <QFontMetricsF>
#include <QHash>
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

// The same heights for a long list, which asks for every row's height on each layout: a
// title's line count is remembered per title and width, and a title that plainly fits on
// one line is not laid out at all.
class YVN_APP_EXPORT PolicyCardHeights {
public:
    PolicyCardHeights();
    int height(const PolicyCardData& card, int width);

private:
    int titleLines(const QString& title, qreal width);
    bool plainlyFits(const QString& title, qreal width);

    QFontMetricsF m_titleMetrics;
    int m_lineSpacing = 0;
    int m_tagRow = 0;
    int m_footer = 0;
    QHash<int, QHash<QString, quint8>> m_lines; // by title width, then title
    QHash<char16_t, qreal> m_advances;
};

} // namespace yvn

Q_DECLARE_METATYPE(yvn::PolicyCardData)
