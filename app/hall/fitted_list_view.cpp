#include "hall/fitted_list_view.h"

#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

namespace yvn {

FittedListView::FittedListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setFixedHeight(0);
    // A click may also count as an activation (by style); report it once.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        m_justClicked = index;
        QTimer::singleShot(0, this, [this] { m_justClicked = QPersistentModelIndex(); });
        emit rowChosen(index);
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex& index) {
        if (m_justClicked.isValid() && m_justClicked == index)
            return;
        emit rowChosen(index);
    });
}

void FittedListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    // Added or removed rows change the sum by their own heights only, so that a page added
    // to a long list costs what the page costs.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (m_varying && !parent.isValid() && m_measuredWidth == viewport()->width() &&
                    first <= m_heights.size()) {
                    m_heights.insert(first, last - first + 1, 0);
                    measureRows(first, last);
                    applyHeight(int(m_heightsSum));
                    return;
                }
                m_measuredWidth = -1;
                refit();
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (m_varying && !parent.isValid() && m_measuredWidth >= 0 &&
                    last < m_heights.size()) {
                    for (int row = first; row <= last; ++row)
                        m_heightsSum -= m_heights[row];
                    m_heights.remove(first, last - first + 1);
                    applyHeight(int(m_heightsSum));
                    return;
                }
                m_measuredWidth = -1;
                refit();
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A row that now shows more or less takes its new height.
                if (!m_varying)
                    return;
                scheduleDelayedItemsLayout();
                if (m_measuredWidth >= 0 && topLeft.isValid() && bottomRight.isValid() &&
                    bottomRight.row() < m_heights.size()) {
                    measureRows(topLeft.row(), bottomRight.row());
                    applyHeight(int(m_heightsSum));
                    return;
                }
                m_measuredWidth = -1;
                refit();
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_rowHeight = 0;
        m_measuredWidth = -1;
        refit();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        m_rowHeight = 0;
        m_measuredWidth = -1;
        refit();
    });
    m_measuredWidth = -1;
    refit();
}

void FittedListView::setVaryingRowHeights(bool varying) {
    m_varying = varying;
    m_measuredWidth = -1;
    setUniformItemSizes(!varying);
    setResizeMode(varying ? QListView::Adjust : QListView::Fixed);
    refit();
}

void FittedListView::focusInEvent(QFocusEvent* event) {
    // Reached with Tab, the list shows its first row as the keyboard's place, so that the
    // arrows and Enter have a row to act on.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(event);
}

void FittedListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    if (m_varying && m_measuredWidth != viewport()->width())
        refit();
}

void FittedListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (m_varying && event->oldSize().width() != width()) {
        // Measured at the new width, once the rows have been laid out again.
        QTimer::singleShot(0, this, [this] { refit(); });
    }
}

void FittedListView::refit() {
    if (m_varying) {
        // Rows measured at this width keep their heights; another width measures them all.
        if (m_measuredWidth != viewport()->width()) {
            // A hidden list has no width of its own yet; it is measured once it shows.
            if (!isVisible()) {
                m_measuredWidth = -1;
                return;
            }
            measureAll();
        }
        applyHeight(int(m_heightsSum));
        return;
    }
    const int rows = model() ? model()->rowCount() : 0;
    if (rows > 0 && m_rowHeight <= 0)
        m_rowHeight = sizeHintForRow(0) + 2 * spacing();
    applyHeight(rows * m_rowHeight);
}

void FittedListView::measureAll() {
    const int rows = model() ? model()->rowCount() : 0;
    m_heights.fill(0, rows);
    m_heightsSum = 0;
    m_measuredWidth = viewport()->width();
    if (rows > 0)
        measureRows(0, rows - 1);
}

void FittedListView::measureRows(int first, int last) {
    // One set of options for all the rows (the view would build it again for each).
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        const QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
        const int height =
            (delegate ? delegate->sizeHint(option, index).height() : 0) + 2 * spacing();
        m_heightsSum += height - m_heights[row];
        m_heights[row] = height;
    }
}

void FittedListView::applyHeight(int rowsHeight) {
    const int height = rowsHeight + 2 * frameWidth();
    if (maximumHeight() != height)
        setFixedHeight(height);
}

void FittedListView::wheelEvent(QWheelEvent* event) {
    // The page around the list scrolls, never the list itself.
    event->ignore();
}

} // namespace yvn
