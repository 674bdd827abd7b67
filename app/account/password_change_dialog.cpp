/*
 * Builds a password form that reports what the user wants without acting on it. Saving emits a
 * signal and leaves the form open, so that the receiver can read both entries through the getters
 * and judge them; they are not compared here. Only logging out closes the form from inside, with
 * result 0.
 */
#include "account/password_change_dialog.h"

#include "ui/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The label also becomes the accessible name, as the visible QLabels are not made buddies of the
// fields.
QLineEdit* hiddenField(const QString& label, const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    return field;
}

} // namespace

PasswordChangeDialog::PasswordChangeDialog(QWidget* parent) : BusyDialog(parent) {
    setObjectName(QStringLiteral("passwordChangeDialog"));
    setWindowTitle(QStringLiteral("请先修改临时密码"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("请先修改临时密码"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);

    const QString newLabel = QStringLiteral("新密码（至少 12 位）");
    const QString confirmLabel = QStringLiteral("确认新密码");
    m_new = hiddenField(newLabel, QStringLiteral("newPasswordEdit"), this);
    m_confirm = hiddenField(confirmLabel, QStringLiteral("confirmPasswordEdit"), this);
    layout->addWidget(new QLabel(newLabel, this));
    layout->addWidget(m_new);
    layout->addWidget(new QLabel(confirmLabel, this));
    layout->addWidget(m_confirm);
    setMinimumWidth(380);

    auto* buttons = new QDialogButtonBox(this);
    auto* logout = buttons->addButton(QStringLiteral("退出登录"), QDialogButtonBox::RejectRole);
    logout->setObjectName(QStringLiteral("passwordChangeLogoutButton"));
    logout->setAccessibleName(logout->text());
    auto* save = buttons->addButton(QStringLiteral("保存并继续"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("passwordChangeSaveButton"));
    save->setAccessibleName(save->text());
    save->setProperty("filled", true);
    // Calls done() directly, because reject() is empty here and would leave the dialog open.
    connect(logout, &QPushButton::clicked, this, [this] { done(0); });
    connect(save, &QPushButton::clicked, this, &PasswordChangeDialog::saveRequested);
    // Return takes the same path as the button; click() has no effect while the button is
    // disabled.
    connect(m_confirm, &QLineEdit::returnPressed, save, &QPushButton::click);
    layout->addWidget(buttons);
}

QString PasswordChangeDialog::newPassword() const {
    return m_new->text();
}

QString PasswordChangeDialog::confirmation() const {
    return m_confirm->text();
}

// QDialog routes Escape and a window close through reject(), so the empty body is what keeps the
// dialog open; code that must close it has to call done().
void PasswordChangeDialog::reject() {
    // Only the two buttons answer this dialog.
}

} // namespace yvn
