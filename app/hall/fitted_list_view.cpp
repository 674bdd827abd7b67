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
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model, signal, this, [this] { refit(); });
    }
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        // A row that now shows more or less takes its new height.
        if (m_varying) {
            scheduleDelayedItemsLayout();
            refit();
        }
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_rowHeight = 0;
        refit();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        m_rowHeight = 0;
        refit();
    });
    refit();
}

void FittedListView::setVaryingRowHeights(bool varying) {
    m_varying = varying;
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

void FittedListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (m_varying && event->oldSize().width() != width()) {
        // Measured at the new width, once the rows have been laid out again.
        QTimer::singleShot(0, this, [this] { refit(); });
    }
}

void FittedListView::refit() {
    const int rows = model() ? model()->rowCount() : 0;
    int height = 2 * frameWidth();
    if (m_varying) {
        for (int row = 0; row < rows; ++row)
            height += sizeHintForRow(row) + 2 * spacing();
    } else {
        if (rows > 0 && m_rowHeight <= 0)
            m_rowHeight = sizeHintForRow(0) + 2 * spacing();
        height += rows * m_rowHeight;
    }
    if (maximumHeight() != height)
        setFixedHeight(height);
}

void FittedListView::wheelEvent(QWheelEvent* event) {
    // The page around the list scrolls, never the list itself.
    event->ignore();
}

} // namespace yvn
