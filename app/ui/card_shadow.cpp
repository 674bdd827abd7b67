#include "ui/card_shadow.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace yvn {

namespace {

// One pass of a running-sum box blur of `width` samples, along rows (step 1) or columns.
void boxBlur(std::vector<float>& plane, int side, int halfWidth, bool rows) {
    std::vector<float> line(size_t(side), 0.0F);
    const float scale = 1.0F / float(2 * halfWidth + 1);
    for (int a = 0; a < side; ++a) {
        const auto at = [&](int b) -> float& {
            return rows ? plane[size_t(a * side + b)] : plane[size_t(b * side + a)];
        };
        for (int b = 0; b < side; ++b)
            line[size_t(b)] = at(b);
        float sum = 0;
        for (int b = -halfWidth; b <= halfWidth; ++b)
            sum += (b >= 0 && b < side) ? line[size_t(b)] : 0.0F;
        for (int b = 0; b < side; ++b) {
            at(b) = sum * scale;
            const int leaving = b - halfWidth;
            const int entering = b + halfWidth + 1;
            if (leaving >= 0)
                sum -= line[size_t(leaving)];
            if (entering < side)
                sum += line[size_t(entering)];
        }
    }
}

} // namespace

CardShadow::CardShadow(QWidget* card, Look look)
    : QWidget(card->parentWidget()), m_card(card), m_look(std::move(look)) {
    setObjectName(QStringLiteral("cardShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_card->installEventFilter(this);
    follow();
}

void CardShadow::setOn(bool on) {
    m_on = on;
    follow();
}

QRect CardShadow::shadowRect() const {
    const int reach = m_look.blurRadius;
    return m_card->geometry()
        .marginsRemoved(m_look.inset)
        .translated(m_look.offset)
        .adjusted(-reach, -reach, reach, reach);
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CardShadow::follow() {
    setGeometry(shadowRect());
    stackUnder(m_card);
    setVisible(m_on && m_card->isVisibleTo(parentWidget()));
}

QPixmap CardShadow::tile(qreal devicePixelRatio) const {
    if (!m_tile.isNull() && qFuzzyCompare(m_tile.devicePixelRatio(), devicePixelRatio))
        return m_tile;
    // A square of side 2·reach+1 blurred on a canvas with `reach` around it: its middle row
    // and column then carry the profile of an edge of any length, which is what stretches.
    const int reach = qCeil(m_look.blurRadius * devicePixelRatio);
    const int side = 4 * reach + 1;
    QImage shape(side, side, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal corner = std::min<qreal>(m_look.cornerRadius * devicePixelRatio, reach);
        path.addRoundedRect(QRectF(reach, reach, 2 * reach + 1, 2 * reach + 1), corner, corner);
        // Only the cover counts on an alpha-only picture: the tint comes in below.
        painter.fillPath(path, QColor(m_look.color.rgb()));
    }
    std::vector<float> plane(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < side; ++x)
            plane[size_t(y * side + x)] = float(line[x]) / 255.0F;
    }
    // Three box passes each way come close to a Gaussian whose reach is the blur radius.
    const int halfWidth = std::max(1, reach / 6);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(plane, side, halfWidth, true);
        boxBlur(plane, side, halfWidth, false);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QColor& c = m_look.color;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int alpha = qRound(plane[size_t(y * side + x)] * float(c.alpha()));
            line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), alpha));
        }
    }
    image.setDevicePixelRatio(devicePixelRatio);
    m_tile = QPixmap::fromImage(image);
    return m_tile;
}

void CardShadow::paintEvent(QPaintEvent*) {
    const QPixmap picture = tile(devicePixelRatioF());
    const qreal ratio = picture.devicePixelRatio();
    // The picture's corners (half of it less the middle pixel, in its own pixels) keep their
    // size; its middle row and column stretch along the edges. The pieces are cut in the
    // picture's pixels and placed in logical ones, whatever the pixel ratio.
    const qreal source = (picture.width() - 1) / 2;
    const qreal corner = source / ratio;
    if (width() <= 2 * corner || height() <= 2 * corner)
        return; // a card too small for its shadow: none beats a broken one
    const qreal sourceStops[] = {0, source, source + 1, qreal(picture.width())};
    const qreal xStops[] = {0, corner, width() - corner, qreal(width())};
    const qreal yStops[] = {0, corner, height() - corner, qreal(height())};
    QPainter painter(this);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xStops[column], yStops[row]),
                                QPointF(xStops[column + 1], yStops[row + 1]));
            const QRectF piece(QPointF(sourceStops[column], sourceStops[row]),
                               QPointF(sourceStops[column + 1], sourceStops[row + 1]));
            painter.drawPixmap(target, picture, piece);
        }
    }
}

} // namespace yvn
