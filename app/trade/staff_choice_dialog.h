#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

namespace yvn {

// "分派客服": "收回客服授权" (0) first, then one choice per active staff member (its id).
class YVN_APP_EXPORT StaffChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit StaffChoiceDialog(const QList<QJsonObject>& staff, QWidget* parent = nullptr);
    // The choice once the dialog was accepted; none when it was closed without one.
    std::optional<qint64> choice() const { return m_choice; }

private:
    std::optional<qint64> m_choice;
};

} // namespace yvn
