#pragma once

#include "app_export.h"

#include <QGraphicsView>
#include <QImage>

namespace yvn {

// A picture that fills the view at first and can then be zoomed with the wheel (or + and -)
// and moved by dragging.
class YVN_APP_EXPORT ZoomableImageView : public QGraphicsView {
    Q_OBJECT

public:
    explicit ZoomableImageView(const QImage& image, QWidget* parent = nullptr);
    // 1 when the picture fits the view; larger when zoomed in.
    double zoom() const { return m_zoom; }
    void zoomBy(double factor);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    double m_zoom = 1.0;
};

} // namespace yvn
