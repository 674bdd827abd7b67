/*
 * Paints line icons in code instead of loading image files. workbenchIcon prepares a transparent
 * pixmap, a scaled painter and a round-capped pen for two pixel densities, and draw adds the
 * strokes for the chosen icon. The shapes use fixed coordinates on a 24-unit grid, so size and
 * colour are decided entirely by the painter's setup.
 */
#include "provider/provider_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace yvn {

namespace {

// Relies on the caller's pen, empty brush and scale. The switch has no default, so a new enum
// value draws nothing until it gets a case here.
void draw(QPainter& p, WorkbenchIcon icon) {
    switch (icon) {
    case WorkbenchIcon::Plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case WorkbenchIcon::Edit: {
        QPainterPath pen;
        pen.moveTo(5, 19);
        pen.lineTo(6, 15);
        pen.lineTo(16, 5);
        pen.lineTo(19, 8);
        pen.lineTo(9, 18);
        pen.closeSubpath();
        p.drawPath(pen);
        break;
    }
    case WorkbenchIcon::Pause:
        p.drawLine(QPointF(9, 6), QPointF(9, 18));
        p.drawLine(QPointF(15, 6), QPointF(15, 18));
        break;
    case WorkbenchIcon::Play: {
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    case WorkbenchIcon::Shield: {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(19, 6);
        shield.cubicTo(19, 13, 16, 18, 12, 21);
        shield.cubicTo(8, 18, 5, 13, 5, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11, 14), QPointF(15, 10)}));
        break;
    }
    case WorkbenchIcon::Pin: {
        QPainterPath pin;
        pin.moveTo(12, 21);
        pin.cubicTo(7, 15, 5, 12, 5, 9);
        // The arc is the upper half of a circle of radius 7 around (12, 9). It starts at 180
        // degrees, the point (5, 9) where the curve before it ends, and the negative sweep runs
        // clockwise over the top to (19, 9).
        pin.arcTo(QRectF(5, 2, 14, 14), 180, -180);
        pin.cubicTo(19, 12, 17, 15, 12, 21);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
        break;
    }
    case WorkbenchIcon::Arrow:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case WorkbenchIcon::Lock:
    case WorkbenchIcon::LockReset:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        // drawArc counts in sixteenths of a degree, unlike arcTo, which takes degrees: 180 * 16 is
        // a half turn. Starting at 0 it draws the upper half, from (16, 10) over the top to (8,
        // 10).
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        if (icon == WorkbenchIcon::LockReset)
            p.drawEllipse(QPointF(12, 16), 1.5, 1.5);
        break;
    case WorkbenchIcon::PersonAdd:
        p.drawEllipse(QPointF(10, 8), 3.5, 3.5);
        p.drawArc(QRectF(3, 13, 14, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 6), QPointF(19, 12));
        p.drawLine(QPointF(16, 9), QPointF(22, 9));
        break;
    case WorkbenchIcon::Document:
        // After closing the outline at (14, 3), the line goes on to (14, 7) and (18, 7) to draw
        // the folded corner.
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(6, 3), QPointF(6, 21), QPointF(18, 21),
                                  QPointF(18, 7), QPointF(14, 3), QPointF(14, 7), QPointF(18, 7)}));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    case WorkbenchIcon::PaperClip: {
        QPainterPath clip;
        clip.moveTo(15, 7);
        clip.lineTo(15, 17);
        // Turns clockwise through the bottom, from (15, 17) to (8, 17). The second arc goes over
        // the top from (8, 6) to (18, 6), so the clip stays one unbroken line.
        clip.arcTo(QRectF(8, 13, 7, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2, 10, 8), 180, -180);
        clip.lineTo(18, 16);
        p.drawPath(clip);
        break;
    }
    case WorkbenchIcon::SupportAgent:
        p.drawEllipse(QPointF(12, 11), 5, 5);
        p.drawArc(QRectF(5, 3, 14, 14), 0, 180 * 16);
        p.drawLine(QPointF(5, 10), QPointF(5, 13));
        p.drawLine(QPointF(19, 10), QPointF(19, 13));
        p.drawArc(QRectF(4, 17, 16, 10), 0, 180 * 16);
        break;
    case WorkbenchIcon::Devices:
        p.drawRoundedRect(QRectF(3, 5, 13, 10), 1.5, 1.5);
        p.drawLine(QPointF(6, 19), QPointF(13, 19));
        p.drawRoundedRect(QRectF(17, 9, 5, 11), 1, 1);
        break;
    }
}

} // namespace

QIcon workbenchIcon(WorkbenchIcon icon, const QColor& color, int size) {
    QIcon result;
    // Renders for normal and double density: size 22 gives pixmaps of 22 and 44 pixels.
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * scale);
        // Must be set before the painter starts, so that both passes draw in the same logical
        // units.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid to the requested size. The pen scales too: at size 22 its width of
        // 1.8 becomes 1.65.
        painter.scale(size / 24.0, size / 24.0);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter, icon);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace yvn
