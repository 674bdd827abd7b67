/*
 * Draws the login field icons as line strokes on a transparent canvas of 48 by 48 pixels. Each
 * icon function passes its strokes to draw(), which prepares the pixmap and pen and returns the
 * finished icon. Coordinates are canvas pixels, with y growing downwards.
 */
#include "account/login_icons.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace yvn::loginIcons {

namespace {

QIcon draw(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::kRailUnselected, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    paint(painter);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon person() {
    return draw([](QPainter& p) {
        p.drawEllipse(QPointF(24, 16), 8, 8);
        QPainterPath shoulders;
        shoulders.moveTo(9, 41);
        shoulders.cubicTo(10, 30, 17, 27, 24, 27);
        shoulders.cubicTo(31, 27, 38, 30, 39, 41);
        p.drawPath(shoulders);
    });
}

QIcon lock() {
    return draw([](QPainter& p) {
        p.drawRoundedRect(QRectF(10, 21, 28, 20), 4, 4);
        QPainterPath shackle;
        shackle.moveTo(16, 21);
        shackle.lineTo(16, 15);
        // Qt measures arc angles counter-clockwise from three o'clock, so 180 with a sweep of -180
        // runs from (16, 15) over the top to (32, 15).
        shackle.arcTo(QRectF(16, 7, 16, 16), 180, -180);
        shackle.lineTo(32, 21);
        p.drawPath(shackle);
    });
}

QIcon eye(bool crossed) {
    return draw([crossed](QPainter& p) {
        QPainterPath outline;
        outline.moveTo(5, 24);
        // A quadratic curve goes only halfway to its control point: the lids peak at y 14.5 and
        // 33.5, clear of the pupil at 18 to 30.
        outline.quadTo(24, 5, 43, 24);
        outline.quadTo(24, 43, 5, 24);
        p.drawPath(outline);
        p.drawEllipse(QPointF(24, 24), 6, 6);
        if (crossed)
            p.drawLine(QPointF(9, 39), QPointF(39, 9));
    });
}

} // namespace yvn::loginIcons
