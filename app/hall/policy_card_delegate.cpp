#include "hall/policy_card_delegate.h"

#include "hall/policy_card_painter.h"
#include "hall/policy_list_model.h"

#include <QPainter>

namespace yvn {

void PolicyCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto card = index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    paintPolicyCard(*painter, option.rect, card,
                    option.state.testFlag(QStyle::State_MouseOver) ||
                        option.state.testFlag(QStyle::State_HasFocus));
}

QSize PolicyCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto card = index.data(PolicyListModel::CardRole).value<PolicyCardData>();
    return QSize(400, policyCardHeight(card.guest));
}

} // namespace yvn
