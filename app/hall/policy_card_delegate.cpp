#include "hall/policy_card_delegate.h"

#include "hall/policy_card_painter.h"
#include "hall/policy_list_model.h"

#include <QAbstractItemView>
#include <QPainter>

namespace yvn {

void PolicyCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto card = index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    paintPolicyCard(*painter, option.rect, card,
                    option.state.testFlag(QStyle::State_MouseOver) ||
                        option.state.testFlag(QStyle::State_HasFocus));
}

QSize PolicyCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto card = index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    // A row is as wide as the list; the option does not always say how wide that is.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent()); view && width <= 0)
        width = view->viewport()->width();
    if (width <= 0)
        width = 400;
    return QSize(width, policyCardHeight(card, width));
}

} // namespace yvn
