/*
 * Shows one picture in a dialog, with the zoomable view above a row of two buttons. Saving is left
 * to the caller's callback, so the dialog itself knows nothing of files or storage.
 */
#include "chat/image_zoom_dialog.h"

#include "chat/zoomable_image_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

ImageZoomDialog::ImageZoomDialog(const QImage& image, std::function<void()> onSave, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("imageZoomDialog"));
    setWindowTitle(QStringLiteral("查看图片"));
    resize(800, 600);
    auto* column = new QVBoxLayout(this);
    m_view = new ZoomableImageView(image, this);
    // Only the view stretches, so a larger window gives its extra height to the picture.
    column->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("保存图片"), this);
    save->setObjectName(QStringLiteral("saveImageButton"));
    save->setAccessibleName(QStringLiteral("保存图片"));
    connect(save, &QPushButton::clicked, this, [onSave = std::move(onSave)] {
        // Calling an empty std::function throws, so without a callback the button does nothing.
        // Saving does not close the dialog.
        if (onSave)
            onSave();
    });
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeImageButton"));
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save);
    buttons->addWidget(close);
    column->addLayout(buttons);
}

} // namespace yvn
