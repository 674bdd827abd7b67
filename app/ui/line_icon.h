#pragma once

#include "app_export.h"

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace yvn {

// The outline icons of the frame, drawn as vector strokes so they stay sharp at any size.
enum class LineIcon {
    House,
    Article,
    Storefront,
    ChatBubble,
    Person,
    Login,
    Logout,
    LocationPin,
    Gear,
    Lock,
    Devices,
    Block,
    PersonOff,
    PersonRemove,
    Update,
    Chevron,
    SupportAgent,
    Shield,
    Report
};

// Strokes the icon into the rectangle (drawn in a 24 × 24 design space).
YVN_APP_EXPORT void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& rect,
                                  const QColor& color);
// An icon in `color`, and in `checkedColor` for the checked state of a button.
YVN_APP_EXPORT QIcon lineIcon(LineIcon icon, const QColor& color,
                              const QColor& checkedColor = QColor());

} // namespace yvn
