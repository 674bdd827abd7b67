/*
 * Builds the policy reminder form over two text controllers supplied by the caller and turns it
 * back into the JSON body for saving. The fields are bound to the controllers, so payload() takes
 * both texts from there and just the switch from its widget. Saving only calls the callback and
 * leaves the dialog open, whereas cancelling rejects it at once. The controllers are held as plain
 * pointers and not deleted here, so they must outlive the dialog.
 */
#include "hall/policy_subscription_dialog.h"

#include "ui/small_widgets.h"
#include "ui/text_controller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The label serves as both visible caption and accessible name, so the two can't drift apart. The
// holder is bound to the field, which lets the caller read the text without knowing the widget.
QLineEdit* labelledField(QVBoxLayout* column, QWidget* parent, const QString& label,
                         const QString& hint, int maxLength, TextController* holder,
                         const char* name) {
    auto* caption = new QLabel(label, parent);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    field->setMaxLength(maxLength);
    caption->setBuddy(field);
    TextController::bind(field, holder);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

} // namespace

PolicySubscriptionDialog::PolicySubscriptionDialog(TextController* keywords, TextController* region,
                                                   bool enabled, std::function<void()> onSave,
                                                   QWidget* parent)
    : BusyDialog(parent), m_keywords(keywords), m_region(region) {
    setObjectName(QStringLiteral("policySubscriptionDialog"));
    setWindowTitle(QStringLiteral("政策提醒"));

    auto* content = new QWidget;
    content->setFixedWidth(380);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    m_switch = new QCheckBox(QStringLiteral("启用站内提醒"), content);
    m_switch->setObjectName(QStringLiteral("reminderEnabledSwitch"));
    m_switch->setAccessibleName(m_switch->text());
    m_switch->setChecked(enabled);
    column->addWidget(m_switch);
    labelledField(column, content, QStringLiteral("标题关键词"),
                  QStringLiteral("逗号分隔，留空提醒全部新信息"), 1500, keywords,
                  "reminderKeywordsField");
    labelledField(column, content, QStringLiteral("地区"), QStringLiteral("全国或城市名称"), 80,
                  region, "reminderRegionField");
    column->addWidget(
        mutedNote(QStringLiteral("仅提醒启用后新发布、匹配关键词的政策信息；历史归档不推送。请在“我"
                                 "的政策提醒”查看，重要事项仍须核对官网。"),
                  content, "reminderNote"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The content is fixed at 380, so 404 leaves 24 pixels for the frame and a vertical scroll
    // bar.
    scroll->setMinimumWidth(404);

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("reminderCancelButton"));
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty("flat", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("reminderSaveButton"));
    save->setAccessibleName(save->text());
    save->setProperty("filled", true);
    // An empty std::function would throw when called, hence the test. The dialog stays open after
    // the call, so the owner can keep the form on screen if saving fails.
    connect(save, &QPushButton::clicked, this, [onSave = std::move(onSave)] {
        if (onSave)
            onSave();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    disableAutoDefault(this);
}

bool PolicySubscriptionDialog::enabledChecked() const {
    return m_switch->isChecked();
}

// Reads the values at the moment of the call, so edits made since opening count. A region typed as
// " 北京 " is sent as "北京", and one of blanks alone as an empty text.
QJsonObject PolicySubscriptionDialog::payload() const {
    return QJsonObject{{QStringLiteral("keywords"), m_keywords->text()},
                       {QStringLiteral("region"), m_region->text().trimmed()},
                       {QStringLiteral("enabled"), m_switch->isChecked()}};
}

} // namespace yvn
