#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

#include <QList>

class QLineEdit;

namespace yvn {

// A small form of hidden fields with "取消" and one confirming button (the password change
// and the deactivation). The confirming button only asks (`confirmRequested`); the owner
// checks, sends and closes the dialog with 1 once done. "取消" closes it with 0.
class YVN_APP_EXPORT PasswordFormDialog : public BusyDialog {
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString objectName;
    };
    PasswordFormDialog(const QString& objectName, const QString& title, const QList<Field>& fields,
                       const QString& confirmLabel, const QString& confirmObjectName,
                       QWidget* parent = nullptr);
    // The text of field `index`, as typed.
    QString text(int index) const;

signals:
    void confirmRequested();

private:
    QList<QLineEdit*> m_fields;
};

} // namespace yvn
