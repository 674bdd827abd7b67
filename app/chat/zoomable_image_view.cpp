/*
 * Shows one picture, fitted to the view at first, and scales it from there. Wheel and keys both go
 * through zoomBy(), which keeps m_zoom in step with the view's transform. A resize calls fit(),
 * which drops the chosen zoom.
 */
#include "chat/zoomable_image_view.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace yvn {

namespace {
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 8.0;
constexpr double kWheelStep = 1.25;
} // namespace

ZoomableImageView::ZoomableImageView(const QImage& image, QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("zoomableImage"));
    setAccessibleName(QStringLiteral("图片"));
    // The view does not own the scene it is given, so the parent makes it go with the view.
    auto* scene = new QGraphicsScene(this);
    auto* item = scene->addPixmap(QPixmap::fromImage(image));
    item->setTransformationMode(Qt::SmoothTransformation);
    setScene(scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFocusPolicy(Qt::StrongFocus);
}

void ZoomableImageView::zoomBy(double factor) {
    const double next = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    if (next == m_zoom)
        return;
    // scale() multiplies the present transform, so it gets a ratio: from 7, a factor of 1.25 is
    // clamped to 8, and 8 / 7 is applied.
    scale(next / m_zoom, next / m_zoom);
    m_zoom = next;
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    // 120 units are one wheel notch: 240 gives 2 steps, a factor of 1.5625, while less than a
    // notch gives 0 and scrolls instead.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(std::pow(kWheelStep, steps));
    event->accept();
}

void ZoomableImageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        zoomBy(kWheelStep);
    else if (event->key() == Qt::Key_Minus)
        zoomBy(1 / kWheelStep);
    else
        QGraphicsView::keyPressEvent(event);
}

void ZoomableImageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fit();
}

void ZoomableImageView::fit() {
    // Back to the whole picture in view; a zoom chosen afterwards starts from there.
    resetTransform();
    m_zoom = 1.0;
    if (scene())
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
}

} // namespace yvn
