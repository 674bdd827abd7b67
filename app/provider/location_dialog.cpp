/*
 * Builds the form for a city and its service regions on two caller-supplied controllers, which the
 * dialog does not delete. Cancel rejects the dialog, while save only runs the given callback, so
 * closing after a save is left to that callback. The city is capped at 40 characters and the
 * regions are unlimited.
 */
#include "provider/location_dialog.h"

#include "provider/provider_form.h"
#include "ui/small_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

LocationDialog::LocationDialog(TextController* city, TextController* regions,
                               std::function<void()> onSave, QWidget* parent)
    : BusyDialog(parent) {
    setObjectName(QStringLiteral("locationDialog"));
    setWindowTitle(QStringLiteral("城市与服务范围"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    formLine(column, this, QStringLiteral("机构所在城市"), 40, city, "locationCityField",
             QStringLiteral("例如：成都"));
    formText(column, this, QStringLiteral("可服务城市"), 3, 0, regions, "locationRegionsField",
             QStringLiteral("用顿号或逗号分隔；可跨城市办理时填全国"));
    column->addWidget(mutedNote(QStringLiteral("请按实际办理范围填写，未填写时仅在全国目录展示。"),
                                this, "locationNote"));
    auto* cancel = dialogButton(QStringLiteral("取消"), this, "locationCancelButton");
    auto* save = dialogButton(QStringLiteral("保存"), this, "locationSaveButton", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ignores clicks while a save is in progress, so one form is not sent twice. An empty callback
    // makes the button do nothing.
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
