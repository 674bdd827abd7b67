#pragma once

#include "app_export.h"

#include "hall/policy_card_painter.h"

#include <QStyledItemDelegate>

namespace yvn {

// Paints a policy row with the same card look as the home page's policy cards.
class YVN_APP_EXPORT PolicyCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable PolicyCardHeights m_heights;
};

} // namespace yvn
