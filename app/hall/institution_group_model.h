#pragma once

#include "app_export.h"
#include "hall/policy_services.h"

#include <QAbstractListModel>
#include <QHash>

namespace yvn {

// The services page's institutions: one row per institution group of the loaded services.
// A list that only grew at its end adds rows (and updates the groups that got services)
// instead of resetting.
class YVN_APP_EXPORT InstitutionGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, DemoRole, UsernameRole };

    explicit InstitutionGroupModel(QObject* parent = nullptr);

    void sync(const QList<QJsonObject>& services);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const InstitutionGroup& group(int row) const { return m_groups.at(row); }
    int groupCount() const { return static_cast<int>(m_groups.size()); }

    static QString titleOf(const InstitutionGroup& group);
    static QString subtitleOf(const InstitutionGroup& group);

private:
    QList<InstitutionGroup> m_groups;
    QHash<QString, int> m_rows;
    QList<QJsonObject> m_services;
};

} // namespace yvn
