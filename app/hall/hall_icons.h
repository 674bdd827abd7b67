#pragma once

#include "app_export.h"
#include "hall/hall_vocabulary.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace yvn {

// Draws a simple line glyph into the rectangle.
YVN_APP_EXPORT void paintHallIcon(QPainter& painter, HallIcon icon, const QRectF& rect,
                                  const QColor& color);
// The glyph as an icon for buttons.
YVN_APP_EXPORT QIcon hallIcon(HallIcon icon, const QColor& color, int size = 20);

} // namespace yvn
