/*
 * Turns the flat list of loaded services into one row per provider. The groups, the
 * username-to-row lookup and the last seen service list describe the same data and are changed
 * together in sync, which either rebuilds them or extends them. The data method then derives each
 * text from the group on request, so no title or subtitle is cached.
 */
#include "hall/institution_group_model.h"

#include "base/record_lists.h"
#include "hall/hall_vocabulary.h"

#include <QSet>

namespace yvn {

InstitutionGroupModel::InstitutionGroupModel(QObject* parent) : QAbstractListModel(parent) {}

void InstitutionGroupModel::sync(const QList<QJsonObject>& services) {
    if (services == m_services)
        return;
    if (m_services.isEmpty() || !startsWithSameRecords(services, m_services)) {
        beginResetModel();
        m_services = services;
        m_groups = groupByInstitution(services);
        m_rows.clear();
        for (int row = 0; row < m_groups.size(); ++row)
            m_rows.insert(m_groups[row].username, row);
        endResetModel();
        return;
    }
    // Appended services: extend their groups in place, add new groups as new rows.
    QSet<int> grown;
    // New groups are collected apart from m_groups, because views must be told of an insertion
    // before the rows exist. The indexes in addedRows refer to this list. With groups a and b,
    // appending services of a, c and c grows row 0 and collects one new group c with two services.
    QList<InstitutionGroup> added;
    QHash<QString, int> addedRows;
    for (qsizetype i = m_services.size(); i < services.size(); ++i) {
        const QJsonObject& service = services[i];
        const QString username = recordText(service, QStringLiteral("provider_username"));
        if (const auto row = m_rows.constFind(username); row != m_rows.cend()) {
            m_groups[*row].services.append(service);
            // A set, so a group that gains several services is announced once.
            grown.insert(*row);
        } else if (const auto fresh = addedRows.constFind(username); fresh != addedRows.cend()) {
            added[*fresh].services.append(service);
        } else {
            addedRows.insert(username, static_cast<int>(added.size()));
            added.append(InstitutionGroup{username, {service}});
        }
    }
    m_services = services;
    for (int row : grown)
        emit dataChanged(index(row), index(row));
    if (!added.isEmpty()) {
        // The last row is inclusive: two existing groups and one new one give first 2 and last 2.
        const int first = static_cast<int>(m_groups.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (const InstitutionGroup& group : added) {
            // The size is read before appending, so it equals the row the group is about to take.
            m_rows.insert(group.username, static_cast<int>(m_groups.size()));
            m_groups.append(group);
        }
        endInsertRows();
    }
}

int InstitutionGroupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_groups.size());
}

// Reads the first service, so the group must hold at least one.
QString InstitutionGroupModel::titleOf(const InstitutionGroup& group) {
    const QJsonObject& first = group.services.first();
    QString title = recordText(first, QStringLiteral("provider_name"));
    if (first.value(QStringLiteral("is_demo")).toBool())
        title += QStringLiteral(" · 演示");
    return title;
}

// Categories cover the whole group, while the region comes from its first service alone.
QString InstitutionGroupModel::subtitleOf(const InstitutionGroup& group) {
    return distinctCategories(group.services).join(QStringLiteral(" · ")) + QStringLiteral(" · ") +
           serviceRegionLabel(group.services.first());
}

QVariant InstitutionGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_groups.size())
        return {};
    const InstitutionGroup& group = m_groups[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return titleOf(group);
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
        return subtitleOf(group);
    case DemoRole:
        return group.services.first().value(QStringLiteral("is_demo")).toBool();
    case UsernameRole:
        return group.username;
    default:
        return {};
    }
}

} // namespace yvn
