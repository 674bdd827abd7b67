/*
 * Builds a small form that hands each input line a TextController from the caller and leaves the
 * saving itself to a callback. The constructor does all the work: it adds the lines the chosen
 * mode needs, then the note and the two buttons. Cancelling rejects the dialog, while a press on
 * save only calls the owner and leaves the dialog open.
 */
#include "provider/staff_edit_dialog.h"

#include "provider/provider_form.h"
#include "ui/small_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

StaffEditDialog::StaffEditDialog(bool adding, TextController* username, TextController* displayName,
                                 TextController* password, std::function<void()> onSave,
                                 QWidget* parent)
    : BusyDialog(parent) {
    setObjectName(QStringLiteral("staffEditDialog"));
    setWindowTitle(adding ? QStringLiteral("新增客服") : QStringLiteral("重置客服密码"));
    setMinimumWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    // A reset needs the password alone, so the other two controllers are not read in that mode.
    if (adding) {
        formLine(column, this, QStringLiteral("独立登录账号"), 0, username, "staffUsernameField");
        formLine(column, this, QStringLiteral("客服姓名"), 0, displayName, "staffDisplayNameField");
    }
    QLineEdit* secret = formLine(column, this, QStringLiteral("临时密码（至少12位）"), 0, password,
                                 "staffPasswordField");
    // Masks the characters on screen; the hints that follow ask input methods not to store,
    // predict or capitalise them.
    secret->setEchoMode(QLineEdit::Password);
    secret->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    column->addWidget(mutedNote(QStringLiteral("首次登录必须修改密码。"), this, "staffNote"));
    auto* cancel = dialogButton(QStringLiteral("取消"), this, "staffCancelButton");
    auto* save = dialogButton(QStringLiteral("保存"), this, "staffSaveButton", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A press while the dialog is busy is dropped. An empty onSave is skipped, because calling an
    // empty std::function would throw.
    connect(save, &QPushButton::clicked, this, [this, onSave = std::move(onSave)] {
        if (!isBusy() && onSave)
            onSave();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
}

} // namespace yvn
