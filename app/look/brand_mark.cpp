#include "look/brand_mark.h"

#include "ui/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

namespace yvn {

namespace {

// Both letters lean like italics: a point moves right by this much per unit it rises. It is
// the slope of the second letter's left edge, (60, 24) down to (43, 76).
constexpr qreal kSlant = 17.0 / 52.0;
constexpr qreal kBaseline = 76;

// A point of an upright outline, slanted.
QPointF slanted(qreal x, qreal y) {
    return {x + kSlant * (kBaseline - y), y};
}

QPainterPath closedPolygon(const QPolygonF& points) {
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath YVPainter::plate() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 100, 100), 22, 22);
    return path;
}

QPainterPath YVPainter::secondLetter() {
    // A bold V whose notch is closed by a thin bar at the top; the enclosed notch is its
    // counter, filled separately.
    return closedPolygon(QPolygonF{{60, 24}, {88, 24}, {57, 76}, {43, 76}});
}

QPainterPath YVPainter::secondLetterCounters() {
    return closedPolygon(QPolygonF{{68, 28}, {81, 28}, {56, 62}});
}

QPainterPath YVPainter::firstLetter() {
    // A slanted Y with a foot. The right arm ends in a serif with an upright edge at x 61,
    // which lies over the second letter's slanted left edge.
    const qreal armOuterAtSerif = 44 - 11.5 * (10.0 / 28.0); // upright outer edge at y 34
    return closedPolygon(QPolygonF{
        slanted(1, 24),
        slanted(15, 24),
        slanted(26.5, 41),
        slanted(31, 24),
        {61, 24},
        {61, 34},
        slanted(armOuterAtSerif, 34),
        slanted(32.5, 52),
        slanted(32.5, 65),
        slanted(45, 65),
        slanted(45, 76),
        slanted(9, 76),
        slanted(9, 65),
        slanted(20.5, 65),
        slanted(20.5, 52),
    });
}

QPainterPath YVPainter::swoosh() {
    QPainterPath path;
    path.moveTo(13, 80);
    path.cubicTo(43, 92, 89, 72, 89, 58);
    path.cubicTo(90, 53, 85, 51, 82, 51);
    return path;
}

void YVPainter::paint(QPainter& painter, const QSizeF& size) const {
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / 100.0, size.height() / 100.0);

    QLinearGradient plateFill(QPointF(0, 0), QPointF(0, 100));
    plateFill.setColorAt(0, theme::kBrandPlateTop);
    plateFill.setColorAt(1, theme::kBrandPlateBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plateFill);
    painter.drawPath(plate());

    painter.setBrush(theme::kBrandOrange);
    painter.drawPath(secondLetter());
    painter.setBrush(theme::kBrandCounter);
    painter.drawPath(secondLetterCounters());

    painter.setBrush(theme::kBrandLetter);
    painter.drawPath(firstLetter());

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::kBrandLetter, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(swoosh());
    painter.restore();
}

BrandMark::BrandMark(QWidget* parent) : BrandMark(QSize(88, 88), parent) {}

BrandMark::BrandMark(const QSize& size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandMark"));
    setAccessibleName(QStringLiteral("Yorvane"));
    setFixedSize(size);
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    YVPainter().paint(painter, size());
}

} // namespace yvn
