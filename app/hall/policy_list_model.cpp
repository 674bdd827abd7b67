/*
 * Serves policy records to a list view, with each row's display data worked out once and kept
 * beside its record. sync compares the new list with the held one and then does nothing, appends
 * rows or resets. m_items and m_cards must keep the same length and order, since data() reads both
 * by row.
 */
#include "hall/policy_list_model.h"

#include "base/record_lists.h"
#include "hall/policy_card_painter.h"

namespace yvn {

PolicyListModel::PolicyListModel(QObject* parent) : QAbstractListModel(parent) {}

void PolicyListModel::sync(const QList<QJsonObject>& items, bool guest) {
    if (guest == m_guest && items == m_items)
        return;
    if (guest != m_guest || m_items.isEmpty() || !startsWithSameRecords(items, m_items)) {
        // A login changes every row's layout; a new filter replaces the list.
        beginResetModel();
        m_items = items;
        m_guest = guest;
        m_cards.clear();
        appendCards(0);
        endResetModel();
        return;
    }
    // The lists differ but start alike, so the new one is longer and the inserted range is never
    // empty. Going from 20 to 30 items inserts rows 20 to 29 and keeps the first 20 cards.
    const int first = static_cast<int>(m_items.size());
    beginInsertRows({}, first, static_cast<int>(items.size()) - 1);
    m_items = items;
    appendCards(first);
    endInsertRows();
}

// Expects m_cards to hold exactly the rows before first; m_items must already be the new list.
void PolicyListModel::appendCards(int first) {
    m_cards.reserve(m_items.size());
    for (qsizetype row = first; row < m_items.size(); ++row)
        m_cards.append(PolicyCardData::from(m_items[row], m_guest));
}

int PolicyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant PolicyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const QJsonObject& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.value(QStringLiteral("title")).toString();
    case CardRole:
        return QVariant::fromValue(m_cards[index.row()]);
    default:
        return {};
    }
}

} // namespace yvn
