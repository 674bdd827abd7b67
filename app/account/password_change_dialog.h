#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace yvn {

// Asks for a new password before an account with a temporary password may be used.
// "保存并继续" only asks for the save (`saveRequested`); the owner checks and sends it and
// closes the dialog with 1 once the change went through. "退出登录" answers 0. Escape and
// the window's close button do not dismiss it.
class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget* parent = nullptr);
    QString newPassword() const;
    QString confirmation() const;
    // Disables the buttons while a save runs.
    void setBusy(bool busy);
    void reject() override;

signals:
    void saveRequested();

private:
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_logout;
    QPushButton* m_save;
};

} // namespace yvn
