#include "ui/line_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace yvn {

namespace {

QPainterPath gearOutline() {
    QPainterPath path;
    constexpr int teeth = 8;
    constexpr qreal outer = 9.6;
    constexpr qreal inner = 7.2;
    for (int i = 0; i < teeth; ++i) {
        const qreal centre = 360.0 / teeth * i;
        const qreal angles[] = {centre - 22, centre - 12, centre + 12, centre + 22};
        const qreal radii[] = {inner, outer, outer, inner};
        for (int k = 0; k < 4; ++k) {
            const qreal a = qDegreesToRadians(angles[k]);
            const QPointF p(12 + radii[k] * qCos(a), 12 + radii[k] * qSin(a));
            if (i == 0 && k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
    }
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 3, 3);
    return path;
}

QPainterPath iconPath(LineIcon icon) {
    QPainterPath p;
    switch (icon) {
    case LineIcon::House:
        p.moveTo(3, 11);
        p.lineTo(12, 3.5);
        p.lineTo(21, 11);
        p.moveTo(5.5, 9.5);
        p.lineTo(5.5, 20);
        p.lineTo(18.5, 20);
        p.lineTo(18.5, 9.5);
        p.moveTo(10, 20);
        p.lineTo(10, 14.5);
        p.lineTo(14, 14.5);
        p.lineTo(14, 20);
        break;
    case LineIcon::Article:
        p.addRoundedRect(QRectF(4.5, 3, 15, 18), 2.5, 2.5);
        p.moveTo(8, 8);
        p.lineTo(16, 8);
        p.moveTo(8, 12);
        p.lineTo(16, 12);
        p.moveTo(8, 16);
        p.lineTo(13, 16);
        break;
    case LineIcon::Storefront:
        p.moveTo(3, 9);
        p.lineTo(4.8, 4);
        p.lineTo(19.2, 4);
        p.lineTo(21, 9);
        p.cubicTo(21, 11.5, 16.5, 11.5, 16.5, 9);
        p.cubicTo(16.5, 11.5, 12, 11.5, 12, 9);
        p.cubicTo(12, 11.5, 7.5, 11.5, 7.5, 9);
        p.cubicTo(7.5, 11.5, 3, 11.5, 3, 9);
        p.moveTo(5, 11.5);
        p.lineTo(5, 20);
        p.lineTo(19, 20);
        p.lineTo(19, 11.5);
        p.moveTo(10, 20);
        p.lineTo(10, 15);
        p.lineTo(14, 15);
        p.lineTo(14, 20);
        break;
    case LineIcon::ChatBubble: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
        QPainterPath tail;
        tail.moveTo(7.5, 16);
        tail.lineTo(6.5, 21);
        tail.lineTo(12.5, 16);
        tail.closeSubpath();
        p = bubble.united(tail);
        break;
    }
    case LineIcon::Person:
        p.addEllipse(QPointF(12, 8), 4, 4);
        p.moveTo(4.5, 20.5);
        p.cubicTo(4.5, 16, 8, 13.8, 12, 13.8);
        p.cubicTo(16, 13.8, 19.5, 16, 19.5, 20.5);
        break;
    case LineIcon::Login:
        p.moveTo(14, 3.5);
        p.lineTo(18, 3.5);
        p.quadTo(20, 3.5, 20, 5.5);
        p.lineTo(20, 18.5);
        p.quadTo(20, 20.5, 18, 20.5);
        p.lineTo(14, 20.5);
        p.moveTo(3.5, 12);
        p.lineTo(14.5, 12);
        p.moveTo(10.5, 8);
        p.lineTo(14.5, 12);
        p.lineTo(10.5, 16);
        break;
    case LineIcon::Logout:
        // The door on the left, the arrow leaving it to the right.
        p.moveTo(10, 3.5);
        p.lineTo(6, 3.5);
        p.quadTo(4, 3.5, 4, 5.5);
        p.lineTo(4, 18.5);
        p.quadTo(4, 20.5, 6, 20.5);
        p.lineTo(10, 20.5);
        p.moveTo(9.5, 12);
        p.lineTo(20.5, 12);
        p.moveTo(16.5, 8);
        p.lineTo(20.5, 12);
        p.lineTo(16.5, 16);
        break;
    case LineIcon::LocationPin:
        p.moveTo(12, 21.5);
        p.cubicTo(12, 21.5, 5, 15, 5, 9.5);
        p.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        p.cubicTo(19, 15, 12, 21.5, 12, 21.5);
        p.closeSubpath();
        p.addEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    case LineIcon::Gear:
        p = gearOutline();
        break;
    case LineIcon::Lock:
        p.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        p.moveTo(8, 10.5);
        p.lineTo(8, 7.5);
        p.cubicTo(8, 2.5, 16, 2.5, 16, 7.5);
        p.lineTo(16, 10.5);
        p.moveTo(12, 14.5);
        p.lineTo(12, 16.5);
        break;
    case LineIcon::Devices:
        p.addRoundedRect(QRectF(2.5, 4.5, 14, 10), 1.5, 1.5);
        p.moveTo(6, 18.5);
        p.lineTo(13, 18.5);
        p.addRoundedRect(QRectF(15.5, 9, 6, 11.5), 1.5, 1.5);
        break;
    case LineIcon::Block:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        p.moveTo(6, 6);
        p.lineTo(18, 18);
        break;
    case LineIcon::PersonOff:
        p.addEllipse(QPointF(12, 8), 4, 4);
        p.moveTo(4.5, 20.5);
        p.cubicTo(4.5, 16, 8, 13.8, 12, 13.8);
        p.cubicTo(16, 13.8, 19.5, 16, 19.5, 20.5);
        p.moveTo(3.5, 3.5);
        p.lineTo(20.5, 20.5);
        break;
    case LineIcon::PersonRemove:
        p.addEllipse(QPointF(10, 8), 4, 4);
        p.moveTo(2.5, 20.5);
        p.cubicTo(2.5, 16, 6, 13.8, 10, 13.8);
        p.cubicTo(14, 13.8, 17.5, 16, 17.5, 20.5);
        p.moveTo(16, 9);
        p.lineTo(22, 9);
        break;
    case LineIcon::Update:
        p.moveTo(19.5, 12);
        p.arcTo(QRectF(4.5, 4.5, 15, 15), 0, 300);
        p.moveTo(19.5, 6.5);
        p.lineTo(19.5, 11);
        p.lineTo(15, 11);
        p.moveTo(12, 8.5);
        p.lineTo(12, 15.5);
        p.moveTo(9, 12.5);
        p.lineTo(12, 15.5);
        p.lineTo(15, 12.5);
        break;
    case LineIcon::Chevron:
        p.moveTo(9, 5.5);
        p.lineTo(15.5, 12);
        p.lineTo(9, 18.5);
        break;
    case LineIcon::SupportAgent:
        p.moveTo(5, 13);
        p.cubicTo(5, 2.5, 19, 2.5, 19, 13);
        p.addRoundedRect(QRectF(3.5, 12, 3.5, 5.5), 1.2, 1.2);
        p.addRoundedRect(QRectF(17, 12, 3.5, 5.5), 1.2, 1.2);
        p.moveTo(19, 17.5);
        p.quadTo(19, 20.5, 13.5, 20.5);
        p.addEllipse(QPointF(12, 12), 3, 3);
        break;
    case LineIcon::Shield:
        p.moveTo(12, 3);
        p.lineTo(19.5, 6);
        p.lineTo(19.5, 11.5);
        p.cubicTo(19.5, 16, 16, 19.5, 12, 21);
        p.cubicTo(8, 19.5, 4.5, 16, 4.5, 11.5);
        p.lineTo(4.5, 6);
        p.closeSubpath();
        p.moveTo(8.5, 12);
        p.lineTo(11, 14.5);
        p.lineTo(15.5, 9.5);
        break;
    case LineIcon::Report:
        p.moveTo(5.5, 21);
        p.lineTo(5.5, 3.5);
        p.lineTo(18.5, 3.5);
        p.lineTo(16, 8);
        p.lineTo(18.5, 12.5);
        p.lineTo(5.5, 12.5);
        break;
    }
    return p;
}

class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(LineIcon icon, QColor color, QColor checked)
        : m_icon(icon), m_color(color), m_checked(checked.isValid() ? checked : color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        QColor color = state == QIcon::On ? m_checked : m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.4);
        paintLineIcon(*painter, m_icon, rect, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }

    QIconEngine* clone() const override { return new LineIconEngine(*this); }

private:
    LineIcon m_icon;
    QColor m_color;
    QColor m_checked;
};

} // namespace

void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& rect, const QColor& color) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(iconPath(icon));
    painter.restore();
}

QIcon lineIcon(LineIcon icon, const QColor& color, const QColor& checkedColor) {
    return QIcon(new LineIconEngine(icon, color, checkedColor));
}

} // namespace yvn
