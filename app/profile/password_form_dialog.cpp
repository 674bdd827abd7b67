#include "profile/password_form_dialog.h"

#include "ui/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

PasswordFormDialog::PasswordFormDialog(const QString& objectName, const QString& title,
                                       const QList<Field>& fields, const QString& confirmLabel,
                                       const QString& confirmObjectName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);
    for (const Field& field : fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field.objectName);
        edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(field.label);
        edit->setAccessibleName(field.label);
        layout->addWidget(new QLabel(field.label, this));
        layout->addWidget(edit);
        m_fields.append(edit);
    }

    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_confirm = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(confirmObjectName);
    m_confirm->setAccessibleName(confirmLabel);
    m_confirm->setProperty("filled", true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // A second press while the first request runs sends nothing more.
        if (!m_busy)
            emit confirmRequested();
    });
    if (!m_fields.isEmpty())
        connect(m_fields.last(), &QLineEdit::returnPressed, m_confirm, &QPushButton::click);
    layout->addWidget(buttons);
}

QString PasswordFormDialog::text(int index) const {
    return m_fields.value(index) ? m_fields[index]->text() : QString();
}

void PasswordFormDialog::setBusy(bool busy) {
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
}

void PasswordFormDialog::reject() {
    // Escape while a request runs would leave its answer without a dialog to land in.
    if (!m_busy)
        done(0);
}

} // namespace yvn
