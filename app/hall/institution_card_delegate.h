#pragma once

#include "app_export.h"

#include <QStyledItemDelegate>

namespace yvn {

// Paints an institution row as a card: building avatar, name, categories and service
// range in up to two lines, and a chevron.
class YVN_APP_EXPORT InstitutionCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace yvn
