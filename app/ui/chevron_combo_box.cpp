/*
 * Lets the base class draw the whole combo box first, then paints a chevron on top, centred in the
 * place the style reserves for the arrow.
 */
#include "ui/chevron_combo_box.h"

#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStyleOptionComboBox>

namespace yvn {

ChevronComboBox::ChevronComboBox(QWidget* parent) : QComboBox(parent) {}

void ChevronComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // At most 16 pixels, less in a tight style: an arrow area of 12 by 30 gives a 12-pixel square.
    const int side = qMin(16, qMin(arrow.width(), arrow.height()));
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(arrow).center());
    QPainter painter(this);
    QColor colour = theme::kMutedText;
    if (!isEnabled())
        colour.setAlphaF(0.4);
    paintLineIcon(painter, LineIcon::ChevronDown, box, colour);
}

} // namespace yvn
