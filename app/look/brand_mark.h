#pragma once

#include "app_export.h"

#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace yvn {

// Draws the brand mark (plate, YV monogram, swoosh) from its 100 × 100 design space into
// a canvas of any size; a non-square size stretches it. The drawing never changes.
class YVN_APP_EXPORT YVPainter {
public:
    void paint(QPainter& painter, const QSizeF& size) const;
    // The mark is fixed, so a new painter never needs a fresh drawing.
    bool shouldRepaint(const YVPainter&) const { return false; }

    // The shapes in design units, for the drawing and its tests.
    static QPainterPath plate();
    static QPainterPath secondLetter();
    static QPainterPath secondLetterCounters();
    static QPainterPath firstLetter();
    static QPainterPath swoosh();
};

// The brand mark, 88 × 88 logical pixels unless given another size.
class YVN_APP_EXPORT BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(QWidget* parent = nullptr);
    BrandMark(const QSize& size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace yvn
