/*
 * Builds a column of masked inputs above a cancel and a confirm button, and reports a confirm as a
 * signal without checking or sending anything. The inputs are kept in m_fields in the order of the
 * given list, and text() reads them back by that position, so an owner that reorders its fields
 * must change its indexes too.
 */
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
    : BusyDialog(parent) {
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
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(cancel->text());
    // The box's own accepted signal is not connected, so a confirm leaves the dialog open until
    // the owner closes it, and a refused password can be typed again.
    auto* confirm = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    confirm->setObjectName(confirmObjectName);
    confirm->setAccessibleName(confirmLabel);
    confirm->setProperty("filled", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // A second press while the first request runs sends nothing more.
        if (!isBusy())
            emit confirmRequested();
    });
    // Enter in the last field goes through the button's click and so meets the same busy check.
    if (!m_fields.isEmpty())
        connect(m_fields.last(), &QLineEdit::returnPressed, confirm, &QPushButton::click);
    layout->addWidget(buttons);
}

QString PasswordFormDialog::text(int index) const {
    // value() yields a null pointer for an index out of range, so the answer is then an empty text
    // and not an access outside the list.
    return m_fields.value(index) ? m_fields[index]->text() : QString();
}

} // namespace yvn
