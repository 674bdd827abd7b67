/*
 * Paints the two-colour slogan on one line and scales it down to fit. naturalSize measures the
 * unscaled line in the font set by the constructor; the size hints and scaleFactor derive from it,
 * and paintEvent draws at that factor.
 */
#include "look/brand_slogan.h"
#include "ui/kai_font.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace yvn {

BrandSlogan::BrandSlogan(bool onDark, QWidget* parent) : QWidget(parent), m_onDark(onDark) {
    setObjectName(QStringLiteral("brandSlogan"));
    // One label for the whole line; the runs are painted, not separate text items.
    setAccessibleName(firstRun() + secondRun());
    setFont(sloganFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QFont BrandSlogan::sloganFont() {
    QFont font = theme::kaiFont();
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    font.setItalic(true);
    return font;
}

QColor BrandSlogan::firstColor() const {
    return m_onDark ? theme::kSloganFirstOnDark : theme::kSloganFirst;
}

QColor BrandSlogan::secondColor() const {
    return m_onDark ? theme::kSloganSecondOnDark : theme::kSloganSecond;
}

QSize BrandSlogan::naturalSize() const {
    const QFontMetricsF metrics(font());
    // Room for the italic overhang of the last glyph.
    const qreal width =
        metrics.horizontalAdvance(firstRun() + secondRun()) + metrics.height() * 0.2;
    // toSize rounds to the nearest pixel and could lose up to half of one, so a pixel is added
    // each way.
    return QSizeF(width, metrics.height()).toSize() + QSize(1, 1);
}

// The tighter direction decides: a natural size of 200 × 32 in a widget of 100 × 32 gives min(0.5,
// 1) = 0.5. The empty case returns 1 to avoid dividing by zero.
qreal BrandSlogan::scaleFactor() const {
    const QSize natural = naturalSize();
    if (natural.isEmpty())
        return 1;
    return qMin<qreal>(1.0,
                       qMin(qreal(width()) / natural.width(), qreal(height()) / natural.height()));
}

QSize BrandSlogan::sizeHint() const {
    return naturalSize();
}

QSize BrandSlogan::minimumSizeHint() const {
    // It may shrink to a quarter before the layout has to give it more.
    return naturalSize() / 4;
}

void BrandSlogan::paintEvent(QPaintEvent*) {
    const qreal scale = scaleFactor();
    if (scale <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const QSizeF natural = naturalSize();
    painter.translate(0, (height() - natural.height() * scale) / 2);
    painter.scale(scale, scale);
    painter.setFont(font());
    // drawText at a point takes y as the baseline, so the ascent keeps the glyphs below the top
    // edge.
    const qreal baseline = metrics.ascent();
    painter.setPen(firstColor());
    painter.drawText(QPointF(0, baseline), firstRun());
    painter.setPen(secondColor());
    painter.drawText(QPointF(metrics.horizontalAdvance(firstRun()), baseline), secondRun());
}

} // namespace yvn
