#pragma once

#include "ui/busy_dialog.h"

class QLineEdit;

namespace yvn {

// Asks for a new password before an account with a temporary password may be used.
// "保存并继续" only asks for the save (`saveRequested`); the owner checks and sends it and
// closes the dialog with 1 once the change went through. "退出登录" answers 0. Escape and
// the window's close button do not dismiss it.
class PasswordChangeDialog : public BusyDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget* parent = nullptr);
    QString newPassword() const;
    QString confirmation() const;
    void reject() override;

signals:
    void saveRequested();

private:
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

} // namespace yvn
