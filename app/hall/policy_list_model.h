#pragma once

#include "app_export.h"
#include "hall/policy_card_painter.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>

namespace yvn {

// The policy page's items. A list that only grew at its end adds rows instead of resetting.
class YVN_APP_EXPORT PolicyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CardRole = Qt::UserRole + 1 };

    explicit PolicyListModel(QObject* parent = nullptr);

    void sync(const QList<QJsonObject>& items, bool guest);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const QJsonObject& item(int row) const { return m_items.at(row); }
    const PolicyCardData& card(int row) const { return m_cards.at(row); }
    bool guest() const { return m_guest; }

private:
    void appendCards(int first);

    QList<QJsonObject> m_items;
    // What each row shows, read from its record once: the list asks for it on every layout.
    QList<PolicyCardData> m_cards;
    bool m_guest = true;
};

} // namespace yvn
