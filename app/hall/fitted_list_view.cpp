#include "hall/fitted_list_view.h"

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

void FittedListView::refit() {
    const int rows = model() ? model()->rowCount() : 0;
    if (rows > 0 && m_rowHeight <= 0)
        m_rowHeight = sizeHintForRow(0) + 2 * spacing();
    const int height = rows * m_rowHeight + 2 * frameWidth();
    if (maximumHeight() != height)
        setFixedHeight(height);
}

void FittedListView::wheelEvent(QWheelEvent* event) {
    // The page around the list scrolls, never the list itself.
    event->ignore();
}

} // namespace yvn
