/*
 * Turns each icon name into a vector path and paints it, either straight onto a painter or through
 * a QIcon. Both routes meet in paintLineIcon, which gets the path from iconPath in a 24 by 24
 * space with y pointing down, scales it to the target and strokes it without filling. The engine
 * behind lineIcon holds just the icon and two colours, so Qt can ask for any size or state and get
 * a fresh drawing. Paths are rebuilt on each paint; nothing is cached here.
 */
#include "ui/line_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <QtMath>
#include <initializer_list>

namespace yvn {

namespace {

// One stroke for every icon (in the 24-unit design space), so icons side by side match.
constexpr qreal kStrokeWidth = 1.8;

// Walks once round the circle, four points per tooth: up the flank, across the tip and down again.
// Teeth sit 45 degrees apart and each spans 22 degrees either side of its centre, so tooth 0 ends
// at 22 and tooth 1 begins at 23. With more teeth these angles must shrink, or neighbours would
// overlap.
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
            // Only the very first point opens the subpath. Later teeth are joined on with lines,
            // so closeSubpath can close the whole ring at once.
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

// Begins a subpath of its own, so the points are not joined to what the path already holds. It
// stays open: a caller that wants a closed shape calls closeSubpath next, and one that goes on
// drawing continues from the last point. An empty list adds nothing.
void addPolyline(QPainterPath& p, std::initializer_list<QPointF> points) {
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            p.moveTo(point);
        else
            p.lineTo(point);
        first = false;
    }
}

// An open arc of the ellipse in `box`, angles in degrees counter-clockwise from three o'clock.
void addArc(QPainterPath& p, const QRectF& box, qreal start, qreal sweep) {
    // arcTo alone would draw a line from the current position to the arc, so move to its start
    // first. A start of 0 with a sweep of 180 gives the upper half, 180 with 180 the lower half,
    // and a negative sweep runs clockwise.
    p.arcMoveTo(box, start);
    p.arcTo(box, start, sweep);
}

// A dot: a tiny circle that the round pen fills.
void addDot(QPainterPath& p, QPointF centre) {
    // The pen reaches 0.9 to each side of the line, more than the radius of 0.3, so the middle
    // closes up and the dot is 2.4 across.
    p.addEllipse(centre, 0.3, 0.3);
}

// The clip spans y 3 to 6 and so straddles the board's top edge at 4.5. The sheet is left empty
// for the caller to add its mark.
QPainterPath clipboard() {
    QPainterPath p;
    p.addRoundedRect(QRectF(4.5, 4.5, 15, 16.5), 2, 2);
    p.addRoundedRect(QRectF(9, 3, 6, 3), 1, 1);
    return p;
}

// `x` is the centre line of the figure, which reaches 7.5 units to each side. At 12 it stands in
// the middle (4.5 to 19.5); at 10 it ends at 17.5 and leaves room for a sign at the upper right.
// The shoulders are open at the bottom.
QPainterPath person(qreal x) {
    QPainterPath p;
    p.addEllipse(QPointF(x, 8), 4, 4);
    p.moveTo(x - 7.5, 20.5);
    p.cubicTo(x - 7.5, 16, x - 4, 13.8, x, 13.8);
    p.cubicTo(x + 4, 13.8, x + 7.5, 16, x + 7.5, 20.5);
    return p;
}

// Builds the icon's path in design units. The switch has no default, so compilers that check enum
// switches can report an icon without a case; a value that matches none gives an empty path and
// paints nothing. Cases that assign `p` replace the whole path, so they must do it before adding
// further strokes.
QPainterPath iconPath(LineIcon icon) {
    QPainterPath p;
    switch (icon) {
    case LineIcon::House:
        p.moveTo(3, 11);
        p.lineTo(12, 3.5);
        p.lineTo(21, 11);
        // The walls start at 9.5, just under the roof line, which passes x = 5.5 at about 8.9; the
        // stroke widths close the gap.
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
        // Four scallops, each 4.5 wide, run from right to left. The last ends at (3, 9), where the
        // outline began, so no closing call is needed. With control points at 11.5 the curves dip
        // only to about 10.9, above the walls that start at 11.5.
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
        // Merging drops the border between bubble and tail; adding both shapes would stroke a line
        // across the joint. The tail starts at y = 16, inside the bubble that ends at 17, so the
        // two overlap.
        p = bubble.united(tail);
        break;
    }
    case LineIcon::Person:
        p = person(12);
        break;
    case LineIcon::Login:
        p.moveTo(14, 3.5);
        p.lineTo(18, 3.5);
        // The quadratic curves round the frame's corners by 2 units. The frame is open on the
        // left, where the arrow comes in.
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
        // The curve before this ends at (5, 9.5), the leftmost point of this circle. The negative
        // sweep goes over the top to (19, 9.5), where the next curve starts; a positive one would
        // cut through the bottom.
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
        // The curve does not reach its control points: the shackle's top lies at 3.75, not 2.5.
        p.cubicTo(8, 2.5, 16, 2.5, 16, 7.5);
        p.lineTo(16, 10.5);
        p.moveTo(12, 14.5);
        p.lineTo(12, 16.5);
        break;
    case LineIcon::Devices:
        // The two frames overlap between x 15.5 and 16.5. Nothing is filled, so both edges stay
        // visible there.
        p.addRoundedRect(QRectF(2.5, 4.5, 14, 10), 1.5, 1.5);
        p.moveTo(6, 18.5);
        p.lineTo(13, 18.5);
        p.addRoundedRect(QRectF(15.5, 9, 6, 11.5), 1.5, 1.5);
        break;
    case LineIcon::Block:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        // From the centre to each end is 6 × √2, about 8.49, so the bar stops on the circle of
        // radius 8.5.
        p.moveTo(6, 6);
        p.lineTo(18, 18);
        break;
    case LineIcon::PersonOff:
        p = person(12);
        p.moveTo(3.5, 3.5);
        p.lineTo(20.5, 20.5);
        break;
    case LineIcon::PersonRemove:
        // Drawn off centre at 10: the head then ends at x = 14, clear of the sign that starts at
        // 16.
        p = person(10);
        p.moveTo(16, 9);
        p.lineTo(22, 9);
        break;
    case LineIcon::PersonAdd:
        p = person(10);
        p.moveTo(16, 9);
        p.lineTo(22, 9);
        p.moveTo(19, 6);
        p.lineTo(19, 12);
        break;
    case LineIcon::Update:
        p.moveTo(19.5, 12);
        // Starts at three o'clock, where the path already stands, and runs counter-clockwise over
        // the top and round to the lower right. The remaining 60 degrees are the gap below the
        // arrowhead.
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
    case LineIcon::ChevronDown:
        p.moveTo(5.5, 9);
        p.lineTo(12, 15.5);
        p.lineTo(18.5, 9);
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
        // Ends back on the pole at x = 5.5, which forms the flag's fourth side.
        p.lineTo(5.5, 12.5);
        break;
    case LineIcon::Apps:
        // Squares of 3 at a pitch of 6.5 cover 4 to 20, which leaves the same margin of 4 on every
        // side.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.addRect(QRectF(4 + c * 6.5, 4 + r * 6.5, 3, 3));
        break;
    case LineIcon::Building:
        p.addRect(QRectF(5, 3, 14, 18));
        for (int r = 0; r < 3; ++r) {
            addPolyline(p, {QPointF(8, 7 + r * 4), QPointF(10, 7 + r * 4)});
            addPolyline(p, {QPointF(14, 7 + r * 4), QPointF(16, 7 + r * 4)});
        }
        // The door stands on the building's base line: 17 + 4 = 21 = 3 + 18.
        p.addRect(QRectF(10.5, 17, 3, 4));
        break;
    case LineIcon::Calculator:
        p.addRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.addRect(QRectF(8, 6, 8, 3));
        // Key centres fall at x 8.5, 12 and 15.5 and y 12, 15 and 18, below the display that ends
        // at 9.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                addDot(p, QPointF(8.5 + c * 3.5, 12 + r * 3));
        break;
    case LineIcon::Award:
        p.addEllipse(QPointF(12, 9), 5.5, 5.5);
        addPolyline(p, {QPointF(9, 14), QPointF(7.5, 21)});
        addPolyline(p, {QPointF(15, 14), QPointF(16.5, 21)});
        break;
    case LineIcon::Assignment:
        p.addRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        for (int r = 0; r < 3; ++r)
            addPolyline(p, {QPointF(8, 8 + r * 4), QPointF(16, 8 + r * 4)});
        break;
    case LineIcon::People:
        p.addEllipse(QPointF(9, 8), 3, 3);
        p.addEllipse(QPointF(16, 9), 2.5, 2.5);
        // Only the upper half of each ellipse is drawn, so a box is twice as tall as its visible
        // arc. Both arcs end at y = 18 (13 + 5 and 14 + 4), which puts the two figures on one base
        // line.
        addArc(p, QRectF(3, 13, 12, 10), 0, 180);
        addArc(p, QRectF(12, 14, 9, 8), 0, 180);
        break;
    case LineIcon::Receipt:
        p.moveTo(6, 3);
        p.lineTo(18, 3);
        p.lineTo(18, 21);
        // Draws the torn lower edge from right to left, two points per tooth. The last pass ends
        // at (6, 21), right below the starting point.
        for (int i = 0; i < 4; ++i) {
            p.lineTo(16.5 - i * 3, 19.5);
            p.lineTo(15 - i * 3, 21);
        }
        // Draws the straight left side. It acts on the current subpath, so it must come before the
        // text lines are added.
        p.closeSubpath();
        addPolyline(p, {QPointF(9, 8), QPointF(15, 8)});
        addPolyline(p, {QPointF(9, 12), QPointF(15, 12)});
        break;
    case LineIcon::DocumentTick:
        p.addRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        addPolyline(p, {QPointF(8.5, 12), QPointF(11, 15), QPointF(16, 9)});
        break;
    case LineIcon::Scale:
        addPolyline(p, {QPointF(12, 3), QPointF(12, 20)});
        addPolyline(p, {QPointF(7, 20), QPointF(17, 20)});
        addPolyline(p, {QPointF(4, 7), QPointF(20, 7)});
        // The lower halves form the pans, with their rims at y = 11.5, the middle of the box.
        addArc(p, QRectF(2, 9, 6, 5), 180, 180);
        addArc(p, QRectF(16, 9, 6, 5), 180, 180);
        break;
    case LineIcon::Grid:
        // Tiles of 7 at a pitch of 9 cover 4 to 11 and 13 to 20.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.addRoundedRect(QRectF(4 + c * 9, 4 + r * 9, 7, 7), 1.5, 1.5);
        break;
    case LineIcon::Search:
        p.addEllipse(QPointF(10.5, 10.5), 6, 6);
        addPolyline(p, {QPointF(15, 15), QPointF(20, 20)});
        break;
    case LineIcon::Bell:
        // The dome's ends lie at half the box height, y = 4 + 7 = 11, where the two sides take
        // over.
        addArc(p, QRectF(6, 4, 12, 14), 0, 180);
        addPolyline(p, {QPointF(6, 11), QPointF(6, 17)});
        addPolyline(p, {QPointF(18, 11), QPointF(18, 17)});
        addPolyline(p, {QPointF(4, 17), QPointF(20, 17)});
        addArc(p, QRectF(10, 18, 4, 3), 180, 180);
        break;
    case LineIcon::ExternalLink:
        // The frame stays open at the upper right so that the arrow can pass through.
        addPolyline(
            p, {QPointF(11, 5), QPointF(5, 5), QPointF(5, 19), QPointF(19, 19), QPointF(19, 13)});
        addPolyline(p, {QPointF(12, 12), QPointF(20, 4)});
        addPolyline(p, {QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)});
        break;
    case LineIcon::Target:
        p.addEllipse(QPointF(12, 12), 7, 7);
        p.addEllipse(QPointF(12, 12), 2.5, 2.5);
        // Each tick ends on the ring: 12 - 7 = 5 and 12 + 7 = 19.
        addPolyline(p, {QPointF(12, 2), QPointF(12, 5)});
        addPolyline(p, {QPointF(12, 19), QPointF(12, 22)});
        addPolyline(p, {QPointF(2, 12), QPointF(5, 12)});
        addPolyline(p, {QPointF(19, 12), QPointF(22, 12)});
        break;
    case LineIcon::Eye:
    case LineIcon::EyeOff:
        p.moveTo(2.5, 12);
        // A quadratic curve gets halfway to its control point, so the lids peak at 7.25 and 16.75,
        // just clear of the inner circle that spans 9 to 15.
        p.quadTo(12, 2.5, 21.5, 12);
        p.quadTo(12, 21.5, 2.5, 12);
        p.addEllipse(QPointF(12, 12), 3, 3);
        // Both icons share the eye, so switching between them changes only the slash.
        if (icon == LineIcon::EyeOff)
            addPolyline(p, {QPointF(4.5, 19.5), QPointF(19.5, 4.5)});
        break;
    case LineIcon::Badge:
        p.addRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.addEllipse(QPointF(8.5, 10.5), 2, 2);
        p.moveTo(5.5, 16);
        p.quadTo(8.5, 12.5, 11.5, 16);
        addPolyline(p, {QPointF(14, 10), QPointF(18, 10)});
        addPolyline(p, {QPointF(14, 13.5), QPointF(18, 13.5)});
        break;
    case LineIcon::Envelope:
        p.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        addPolyline(p, {QPointF(3.5, 7), QPointF(12, 13), QPointF(20.5, 7)});
        break;
    case LineIcon::Phone:
        p.addRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        addPolyline(p, {QPointF(10.5, 18.5), QPointF(13.5, 18.5)});
        break;
    case LineIcon::LockReset:
        // A small padlock inside a turning arrow.
        addArc(p, QRectF(3, 3, 18, 18), 150, -300);
        addPolyline(p, {QPointF(4.2, 3.5), QPointF(4.2, 7.5), QPointF(8.2, 7.5)});
        p.addRoundedRect(QRectF(9, 11.5, 6, 4.5), 1, 1);
        p.moveTo(10.3, 11.5);
        p.lineTo(10.3, 10.3);
        // Continues from the left post at (10.3, 10.3), the circle's leftmost point, over the top
        // to the right post at 13.7.
        p.arcTo(QRectF(10.3, 8.6, 3.4, 3.4), 180, -180);
        p.lineTo(13.7, 11.5);
        break;
    case LineIcon::ArrowBack:
        addPolyline(p, {QPointF(19.5, 12), QPointF(4.5, 12)});
        addPolyline(p, {QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)});
        break;
    case LineIcon::QuickReply:
        // Calls itself one level deep for the bubble, whose own case does not recurse.
        p = iconPath(LineIcon::ChatBubble);
        addPolyline(p, {QPointF(13, 6.5), QPointF(9.5, 11), QPointF(14.5, 11), QPointF(11, 15)});
        break;
    case LineIcon::Picture:
        p.addRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.addEllipse(QPointF(9, 9.5), 1.6, 1.6);
        addPolyline(p, {QPointF(4, 17), QPointF(9, 12.5), QPointF(13, 16), QPointF(15.5, 13.5),
                        QPointF(20, 17.5)});
        break;
    case LineIcon::PaperClip: {
        QPainterPath clip;
        clip.moveTo(15.5, 7.5);
        clip.lineTo(15.5, 16);
        // The clip is one unbroken line. Each arc box has its middle at the height where the
        // previous line ended (here 12.5 + 3.5 = 16) and its side at the same x; otherwise arcTo
        // would insert a connecting line.
        clip.arcTo(QRectF(8.5, 12.5, 7, 7), 0, -180);
        clip.lineTo(8.5, 6);
        clip.arcTo(QRectF(8.5, 3.5, 5, 5), 180, -180);
        clip.lineTo(13.5, 15.5);
        clip.arcTo(QRectF(10.5, 14, 3, 3), 0, -180);
        clip.lineTo(10.5, 8);
        // Leaning, as paper clips are usually drawn.
        p = QTransform().translate(12, 12).rotate(40).translate(-12, -12).map(clip);
        break;
    }
    case LineIcon::Microphone:
        p.addRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        // The cradle's lowest point is 4.5 + 13 = 17.5, where the stem begins.
        addArc(p, QRectF(5.5, 4.5, 13, 13), 180, 180);
        addPolyline(p, {QPointF(12, 17.5), QPointF(12, 21)});
        addPolyline(p, {QPointF(8.5, 21), QPointF(15.5, 21)});
        break;
    case LineIcon::Stop:
        p.addRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
        break;
    case LineIcon::Play:
        addPolyline(p, {QPointF(8, 5.5), QPointF(18.5, 12), QPointF(8, 18.5)});
        p.closeSubpath();
        break;
    case LineIcon::Send:
        addPolyline(p, {QPointF(3.5, 11), QPointF(20.5, 3.5), QPointF(14, 20.5), QPointF(11, 13)});
        // Closing supplies the side from (11, 13) back to the first point. The fold line comes
        // afterwards as a subpath of its own.
        p.closeSubpath();
        addPolyline(p, {QPointF(11, 13), QPointF(20.5, 3.5)});
        break;
    case LineIcon::DotsHorizontal:
    case LineIcon::DotsVertical:
        // The loop value is the position along the row or column; the other coordinate stays at
        // 12. A radius of 0.9 equals half the pen width, so the stroke just fills the middle and
        // the dot is 3.6 across.
        for (qreal along : {5.5, 12.0, 18.5})
            p.addEllipse(icon == LineIcon::DotsHorizontal ? QPointF(along, 12) : QPointF(12, along),
                         0.9, 0.9);
        break;
    case LineIcon::Download:
        addPolyline(p, {QPointF(12, 4), QPointF(12, 15)});
        addPolyline(p, {QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)});
        addPolyline(p,
                    {QPointF(4.5, 16), QPointF(4.5, 19.5), QPointF(19.5, 19.5), QPointF(19.5, 16)});
        break;
    case LineIcon::Document:
        addPolyline(p, {QPointF(6, 3), QPointF(14, 3), QPointF(18.5, 7.5), QPointF(18.5, 21),
                        QPointF(6, 21)});
        // Adds the left side of the page; the folded corner and text lines must follow it.
        p.closeSubpath();
        addPolyline(p, {QPointF(14, 3), QPointF(14, 7.5), QPointF(18.5, 7.5)});
        addPolyline(p, {QPointF(9, 12), QPointF(15.5, 12)});
        addPolyline(p, {QPointF(9, 16), QPointF(15.5, 16)});
        break;
    case LineIcon::Plus:
        addPolyline(p, {QPointF(12, 5), QPointF(12, 19)});
        addPolyline(p, {QPointF(5, 12), QPointF(19, 12)});
        break;
    case LineIcon::Edit:
        addPolyline(
            p, {QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)});
        p.closeSubpath();
        break;
    case LineIcon::Pause:
        addPolyline(p, {QPointF(9, 6), QPointF(9, 18)});
        addPolyline(p, {QPointF(15, 6), QPointF(15, 18)});
        break;
    case LineIcon::PriceChange:
        // A price card: the yuan sign beside an up and a down arrow.
        p.addRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        addPolyline(p, {QPointF(6.5, 8.5), QPointF(8.5, 11.5), QPointF(10.5, 8.5)});
        addPolyline(p, {QPointF(8.5, 11.5), QPointF(8.5, 15.5)});
        addPolyline(p, {QPointF(6.5, 12.5), QPointF(10.5, 12.5)});
        addPolyline(p, {QPointF(14, 10.5), QPointF(16, 8.5), QPointF(18, 10.5)});
        addPolyline(p, {QPointF(14, 13.5), QPointF(16, 15.5), QPointF(18, 13.5)});
        break;
    case LineIcon::PendingActions:
        addPolyline(p, {QPointF(11.5, 21), QPointF(6.5, 21)});
        // Goes on from the end of the polyline at (6.5, 21). The board is left open at the lower
        // right, where the clock sits.
        p.quadTo(4.5, 21, 4.5, 19);
        p.lineTo(4.5, 6.5);
        p.quadTo(4.5, 4.5, 6.5, 4.5);
        p.lineTo(15, 4.5);
        p.quadTo(17, 4.5, 17, 6.5);
        p.lineTo(17, 10.5);
        p.addRoundedRect(QRectF(8.5, 3, 5, 3), 1, 1);
        p.addEllipse(QPointF(17, 17), 4.5, 4.5);
        addPolyline(p, {QPointF(17, 14.8), QPointF(17, 17), QPointF(18.8, 18)});
        break;
    case LineIcon::AssignmentTurnedIn:
        p = clipboard();
        addPolyline(p, {QPointF(8.5, 13), QPointF(11, 15.5), QPointF(15.5, 10.5)});
        break;
    case LineIcon::Handyman:
        // A wrench and a hammer, crossed.
        addPolyline(p, {QPointF(5, 19), QPointF(12.5, 11.5)});
        // Leaves the jaw open between 20 and 70 degrees. The notch below starts and ends at
        // exactly those two points of the circle, for example 15.5 + 4 × cos 20° = 19.26, so a
        // change to the box or angles means working out its numbers again.
        addArc(p, QRectF(11.5, 4.5, 8, 8), 70, 310);
        addPolyline(p, {QPointF(19.26, 7.13), QPointF(16.3, 7.7), QPointF(16.87, 4.74)});
        addPolyline(p, {QPointF(19, 19), QPointF(9, 9)});
        addPolyline(p,
                    {QPointF(4.5, 9.5), QPointF(9.5, 4.5), QPointF(11.5, 6.5), QPointF(6.5, 11.5)});
        p.closeSubpath();
        break;
    case LineIcon::TaskDone:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        addPolyline(p, {QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)});
        break;
    case LineIcon::Cancel:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        addPolyline(p, {QPointF(9, 9), QPointF(15, 15)});
        addPolyline(p, {QPointF(15, 9), QPointF(9, 15)});
        break;
    case LineIcon::Refresh:
        addArc(p, QRectF(4.5, 4.5, 15, 15), 0, 300);
        addPolyline(p, {QPointF(19.5, 6.5), QPointF(19.5, 11.5), QPointF(14.5, 11.5)});
        break;
    }
    return p;
}

// Lets QIcon draw the icon on demand. Qt may ask for direct painting or for a pixmap, and pixmap
// goes through paint, so mode and state are handled in one place.
class LineIconEngine : public QIconEngine {
public:
    // An invalid checked colour falls back to the normal one, which is what the default argument
    // of lineIcon relies on.
    LineIconEngine(LineIcon icon, QColor color, QColor checked)
        : m_icon(icon), m_color(color), m_checked(checked.isValid() ? checked : color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Works on a copy, so dimming does not stick to the engine. The 0.4 replaces the alpha the
        // colour had rather than scaling it. Modes other than Disabled look like Normal.
        QColor color = state == QIcon::On ? m_checked : m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.4);
        paintLineIcon(*painter, m_icon, rect, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before painting.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // Drawing has to be finished before the image is read.
        painter.end();
        return QPixmap::fromImage(image);
    }

    // The caller owns the copy. All members are plain values, so the default copy constructor is
    // enough.
    QIconEngine* clone() const override { return new LineIconEngine(*this); }

private:
    LineIcon m_icon;
    QColor m_color;
    QColor m_checked;
};

} // namespace

void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& rect, const QColor& color) {
    // The icon keeps its square shape and is centred along the longer side: a rectangle of 40 by
    // 24 gives a side of 24 and an offset of 8 from the left. An empty rectangle paints nothing.
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    // Scales the pen along with the path: the 1.8 stroke becomes 3.6 at a side of 48 and 1.2 at
    // 16. It must follow the translation, which is in the caller's units.
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // The caller's brush may still be set and would fill the closed shapes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(iconPath(icon));
    painter.restore();
}

QIcon lineIcon(LineIcon icon, const QColor& color, const QColor& checkedColor) {
    // QIcon takes ownership of the engine.
    return QIcon(new LineIconEngine(icon, color, checkedColor));
}

} // namespace yvn
