#pragma once

#include "app_export.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace yvn {

// Small vector glyphs drawn by HallIcons; the hall needs no image files.
enum class HallIcon {
    Apps,
    Building,
    Calculator,
    Award,
    Assignment,
    People,
    Receipt,
    DocumentTick,
    Scale,
    Grid,
    Storefront,
    Article,
    Pin,
    Search,
    Bell,
    Chevron,
    Lock,
    ExternalLink,
    Target,
    Chat,
    Person,
};

// Draws a simple line glyph into the rectangle.
YVN_APP_EXPORT void paintHallIcon(QPainter& painter, HallIcon icon, const QRectF& rect,
                                  const QColor& color);
// The glyph as an icon for buttons.
YVN_APP_EXPORT QIcon hallIcon(HallIcon icon, const QColor& color, int size = 20);

} // namespace yvn
