/*
 * Lets the user type a service's title, description and category, and asks the owner to save them.
 * The fields work on the caller's controllers, so no values are returned. Saving calls onSave and
 * leaves the dialog open until the owner closes it, while cancelling rejects it; either way of
 * closing emits finished, which tells a waiting owner to clean up.
 */
#include "provider/service_edit_dialog.h"

#include "provider/provider_form.h"
#include "ui/small_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

ServiceEditDialog::ServiceEditDialog(bool adding, TextController* title,
                                     TextController* description, TextController* category,
                                     std::function<void()> onSave, QWidget* parent)
    : BusyDialog(parent) {
    setObjectName(QStringLiteral("serviceEditDialog"));
    // The mode changes only the window title; the starting texts are already in the controllers.
    setWindowTitle(adding ? QStringLiteral("新增服务") : QStringLiteral("编辑服务"));
    setMinimumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    formLine(column, this, QStringLiteral("服务名称"), 120, title, "serviceTitleField");
    formText(column, this, QStringLiteral("服务说明"), 3, 4000, description,
             "serviceDescriptionField");
    formLine(column, this, QStringLiteral("分类"), 80, category, "serviceCategoryField");
    column->addWidget(mutedNote(QStringLiteral("价格由沟通确认，服务展示不填写固定成交金额。"),
                                this, "servicePriceNote"));

    auto* cancel = dialogButton(QStringLiteral("取消"), this, "serviceCancelButton");
    auto* save = dialogButton(QStringLiteral("保存"), this, "serviceSaveButton", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The busy check keeps a second click from sending the same service twice.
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
