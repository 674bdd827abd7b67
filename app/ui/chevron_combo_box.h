#pragma once

#include "app_export.h"

#include <QComboBox>

namespace yvn {

// A combo box whose drop-down arrow is the program's line chevron, drawn like every other
// icon rather than taken from an image or the platform style.
class YVN_APP_EXPORT ChevronComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChevronComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace yvn
