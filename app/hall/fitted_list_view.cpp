#include "hall/fitted_list_view.h"

#include <QStyle>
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
    connect(this, &QListView::activated, this, &FittedListView::rowChosen);
    // Styles that activate on a single click already report clicks as activations.
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this))
        connect(this, &QListView::clicked, this, &FittedListView::rowChosen);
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
