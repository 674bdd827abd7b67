/*
 * One routine, arrange(), walks the items from left to right and breaks lines. Qt reaches it
 * twice: heightForWidth() runs it as a measurement that moves nothing, and setGeometry() runs it
 * again to place the items. Sharing the walk keeps the reported height in step with the real
 * placement.
 */
#include "ui/wrapping_row_layout.h"

#include <QWidget>

namespace yvn {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing,
                                     NaturalWidth natural)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing),
      m_natural(natural) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout() {
    // The layout owns its items; takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int WrappingRowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    // An index out of range yields null, which is how Qt's walks over a layout find the end.
    return m_items.value(index);
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations WrappingRowLayout::expandingDirections() const {
    return {};
}

bool WrappingRowLayout::hasHeightForWidth() const {
    return true;
}

int WrappingRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRowLayout::minimumSize() const {
    QSize size;
    // Wide enough for the widest item on a line of its own; the height covers one line only, since
    // wrapped height depends on the width.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRowLayout::sizeHint() const {
    if (m_natural == NaturalWidth::WidestItem)
        return minimumSize();
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (width > 0 ? m_hSpacing : 0);
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The first item of a line never wraps, so no empty line appears. QRect::right() is x +
        // width - 1, hence the + 1: in width 100 with spacing 8, items of 46 and 46 share a line,
        // 46 and 47 don't.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Subtracting rect.y() leaves a pure height, top margin included through area.y().
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace yvn
