/*
 * Draws line glyphs from code, at any size and in one colour. paintHallIcon() maps a 24-unit
 * square onto the target rectangle and sets the pen, then drawGlyph() issues the strokes in those
 * units and relies on that setup. hallIcon() runs the same path into a pixmap for widgets that
 * take a QIcon.
 */
#include "ui/hall_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace yvn {

namespace {

// Each glyph is drawn on a 24-unit square, scaled to the target rectangle.
void drawGlyph(QPainter& p, HallIcon icon) {
    // There is no default case: an icon without a case of its own draws nothing.
    switch (icon) {
    case HallIcon::Apps:
        // Squares start at 4, 10.5 and 17 and are 3 wide, so the block spans 4 to 20 and sits
        // centred.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(4 + c * 6.5, 4 + r * 6.5, 3, 3));
        break;
    case HallIcon::Building:
        p.drawRect(QRectF(5, 3, 14, 18));
        for (int r = 0; r < 3; ++r) {
            p.drawLine(QPointF(8, 7 + r * 4), QPointF(10, 7 + r * 4));
            p.drawLine(QPointF(14, 7 + r * 4), QPointF(16, 7 + r * 4));
        }
        // The door ends at 21, on the bottom edge of the wall (3 + 18).
        p.drawRect(QRectF(10.5, 17, 3, 4));
        break;
    case HallIcon::Calculator:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.drawRect(QRectF(8, 6, 8, 3));
        // Each point becomes a round dot as wide as the pen, because the pen has round caps.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(8.5 + c * 3.5, 12 + r * 3));
        break;
    case HallIcon::Award:
        p.drawEllipse(QPointF(12, 9), 5.5, 5.5);
        p.drawLine(QPointF(9, 14), QPointF(7.5, 21));
        p.drawLine(QPointF(15, 14), QPointF(16.5, 21));
        break;
    case HallIcon::Assignment:
    case HallIcon::Article:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        for (int r = 0; r < 3; ++r)
            p.drawLine(QPointF(8, 8 + r * 4), QPointF(16, 8 + r * 4));
        break;
    case HallIcon::People:
        p.drawEllipse(QPointF(9, 8), 3, 3);
        p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: a
        // start of 0 and a span of 180 * 16 draw the upper half of the ellipse.
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawArc(QRectF(12, 14, 9, 8), 0, 180 * 16);
        break;
    case HallIcon::Receipt: {
        QPainterPath path(QPointF(6, 3));
        path.lineTo(18, 3);
        path.lineTo(18, 21);
        // Zigzags leftwards along the torn lower edge, from x = 18 to 16.5, 15 and so on to 6;
        // closing the path then draws the left side back up to the start.
        for (int i = 0; i < 4; ++i) {
            path.lineTo(16.5 - i * 3, 19.5);
            path.lineTo(15 - i * 3, 21);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(9, 8), QPointF(15, 8));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        break;
    }
    case HallIcon::DocumentTick:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 15), QPointF(16, 9)}));
        break;
    case HallIcon::Scale:
        p.drawLine(QPointF(12, 3), QPointF(12, 20));
        p.drawLine(QPointF(7, 20), QPointF(17, 20));
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        // Starting at 180 * 16 gives the lower half of the ellipse, a hanging bowl.
        p.drawArc(QRectF(2, 9, 6, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(16, 9, 6, 5), 180 * 16, 180 * 16);
        break;
    case HallIcon::Grid:
        // Tiles start at 4 and 13 and are 7 wide, which leaves a gap of 2.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRoundedRect(QRectF(4 + c * 9, 4 + r * 9, 7, 7), 1.5, 1.5);
        break;
    case HallIcon::Storefront:
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawLine(QPointF(5, 4), QPointF(19, 4));
        p.drawLine(QPointF(5, 4), QPointF(3, 9));
        p.drawLine(QPointF(19, 4), QPointF(21, 9));
        p.drawRect(QRectF(5, 9, 14, 11));
        p.drawRect(QRectF(10, 14, 4, 6));
        break;
    case HallIcon::Pin: {
        // Starts at the tip; the two curves mirror each other about x = 12 and meet at the top.
        QPainterPath path(QPointF(12, 21));
        path.cubicTo(QPointF(4, 12), QPointF(5, 3), QPointF(12, 3));
        path.cubicTo(QPointF(19, 3), QPointF(20, 12), QPointF(12, 21));
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case HallIcon::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The circle's edge on the diagonal lies near 14.7 (10.5 + 6 * 0.707), so the handle
        // starts right at it.
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case HallIcon::Bell:
        // The half ellipse ends at y = 11, the middle of its box, where the two straight sides
        // begin.
        p.drawArc(QRectF(6, 4, 12, 14), 0, 180 * 16);
        p.drawLine(QPointF(6, 11), QPointF(6, 17));
        p.drawLine(QPointF(18, 11), QPointF(18, 17));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        p.drawArc(QRectF(10, 18, 4, 3), 180 * 16, 180 * 16);
        break;
    case HallIcon::Chevron:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case HallIcon::Lock:
        p.drawRoundedRect(QRectF(6, 11, 12, 9), 1.5, 1.5);
        // The shackle ends at y = 10, one unit above the body; the thickness of the two strokes
        // closes that gap.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        break;
    case HallIcon::ExternalLink:
        // The frame stays open at the top right, where the arrow passes through.
        p.drawPolyline(QPolygonF(
            {QPointF(11, 5), QPointF(5, 5), QPointF(5, 19), QPointF(19, 19), QPointF(19, 13)}));
        p.drawLine(QPointF(12, 12), QPointF(20, 4));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
        break;
    case HallIcon::Target:
        p.drawEllipse(QPointF(12, 12), 7, 7);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        // The four ticks run from the ring's edge outwards: 12 - 7 = 5 is where this one ends.
        p.drawLine(QPointF(12, 2), QPointF(12, 5));
        p.drawLine(QPointF(12, 19), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(5, 12));
        p.drawLine(QPointF(19, 12), QPointF(22, 12));
        break;
    case HallIcon::Chat: {
        QPainterPath path;
        path.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        break;
    }
    case HallIcon::Person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // The box reaches y = 26, outside the square, but only its upper half is drawn, from 14 to
        // 20.
        p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
        break;
    }
}

} // namespace

void paintHallIcon(QPainter& painter, HallIcon icon, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Move before scaling, so that the offset stays in the caller's units and is not scaled too.
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    // The width is in glyph units and scales with the icon: at 20 pixels it comes to 1.8 * 20 / 24
    // = 1.5.
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawGlyph(painter, icon);
    painter.restore();
}

QIcon hallIcon(HallIcon icon, const QColor& color, int size) {
    // Twice the pixels at a ratio of 2 keeps the glyph sharp on dense screens: size 20 gives 40 by
    // 40 pixels, still painted in coordinates from 0 to 20.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so it must be cleared before the glyph goes on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintHallIcon(painter, icon, QRectF(0, 0, size, size), color);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace yvn
