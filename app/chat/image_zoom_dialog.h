#pragma once

#include "app_export.h"

#include <QDialog>
#include <QImage>
#include <functional>

namespace yvn {

class ZoomableImageView;

// A chat picture at 800 × 600 with pan and zoom, "保存图片" and "关闭".
class YVN_APP_EXPORT ImageZoomDialog : public QDialog {
    Q_OBJECT

public:
    ImageZoomDialog(const QImage& image, std::function<void()> onSave, QWidget* parent = nullptr);
    ZoomableImageView* view() const { return m_view; }

private:
    ZoomableImageView* m_view = nullptr;
};

} // namespace yvn
