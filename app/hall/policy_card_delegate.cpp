#include "hall/policy_card_delegate.h"

#include "hall/policy_card_painter.h"
#include "hall/policy_list_model.h"

#include "ui/theme.h"
#include <QAbstractItemView>

#include <QPainter>
#include <QPen>

namespace yvn {

void PolicyCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto card = index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    paintPolicyCard(*painter, option.rect, card,
                    option.state.testFlag(QStyle::State_MouseOver) || focused);
    if (focused) {
        // The keyboard's place in the list.
        painter->save();
        painter->setPen(QPen(theme::kPrimary, 2));
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

QSize PolicyCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // Asked for every row on each layout of the list: read the policy model's own rows
    // without a copy where it is that model.
    const auto* policies = qobject_cast<const PolicyListModel*>(index.model());
    const PolicyCardData card = policies && index.isValid() && index.row() < policies->rowCount()
                                    ? policies->card(index.row())
                                    : index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    // A row is as wide as the list; the option does not always say how wide that is.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent()); view && width <= 0)
        width = view->viewport()->width();
    if (width <= 0)
        width = 400;
    return QSize(width, m_heights.height(card, width));
}

} // namespace yvn
