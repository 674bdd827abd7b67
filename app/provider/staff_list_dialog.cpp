/*
 * Shows staff records as cards in a scrolling column and passes button presses to the owner's
 * callbacks; it changes no account itself. The constructor builds the surroundings and ends with
 * setStaff, which the owner can call again with a newer list. setStaff stores each record on its
 * card as a property, and the buttons made in makeRow read it back when clicked, so they act on
 * the record stored last.
 */
#include "provider/staff_list_dialog.h"

#include "provider/provider_form.h"
#include "provider/provider_rules.h"
#include "provider/workbench_card.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr char kStaffProperty[] = "yvnStaff";

// A row without the property yields an empty object, since an invalid QVariant converts to one.
QJsonObject staffOf(const QWidget* row) {
    return row->property(kStaffProperty).toJsonObject();
}

} // namespace

// m_list is created in this list because m_rows takes the pointer in its own initialiser. Members
// initialise in declaration order, so m_rows must stay declared after m_list.
StaffListDialog::StaffListDialog(const QList<QJsonObject>& staff, Actions actions, QWidget* parent)
    : QDialog(parent), m_actions(std::move(actions)), m_list(new QVBoxLayout) {
    setObjectName(QStringLiteral("staffListDialog"));
    setWindowTitle(QStringLiteral("客服人员"));
    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    auto* explanation = new QLabel(
        QStringLiteral("客服仅查看被分派会话和订单，可跟进；不能报价、取消、完成或管理机构。长按"
                       "消息会话或在订单上分派。"),
        content);
    explanation->setObjectName(QStringLiteral("staffExplanation"));
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_empty = new QLabel(QStringLiteral("还没有客服人员"), content);
    m_empty->setObjectName(QStringLiteral("staffEmpty"));
    column->addWidget(m_empty);
    m_list->setSpacing(6);
    column->addLayout(m_list);
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // 24 more than the fixed content width of 520, which leaves room beside the cards for a
    // vertical scroll bar.
    scroll->setMinimumWidth(544);
    scroll->setMinimumHeight(320);

    auto* close = dialogButton(QStringLiteral("关闭"), this, "staffCloseButton");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* add = dialogButton(QStringLiteral("新增客服"), this, "addStaffButton", true);
    add->setIcon(lineIcon(LineIcon::PersonAdd, theme::kOnPrimary));
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_actions.add)
            m_actions.add();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(add);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    // Must come after m_empty is created, because setStaff shows or hides that label.
    setStaff(staff);
}

WorkbenchCard* StaffListDialog::makeRow(qint64 id) {
    auto* row = new WorkbenchCard(QStringLiteral("staffRow"), std::nullopt, false);
    row->setProperty("staffId", id);
    QToolButton* reset =
        row->addAction(LineIcon::LockReset, QStringLiteral("重置临时密码"), "resetStaffButton");
    // Capturing the row is sound because the button is its child and cannot send a click after the
    // row is gone. The record is looked up at the click, not captured, so a later setStaff is
    // respected.
    connect(reset, &QToolButton::clicked, this, [this, row] {
        if (m_actions.reset)
            m_actions.reset(staffOf(row));
    });
    // The pause icon and this text are only starting values; the second callback in setStaff
    // replaces both to suit the record.
    QToolButton* toggle =
        row->addAction(LineIcon::Pause, QStringLiteral("停用"), "toggleStaffButton");
    connect(toggle, &QToolButton::clicked, this, [this, row] {
        if (m_actions.toggle)
            m_actions.toggle(staffOf(row));
    });
    return row;
}

void StaffListDialog::setStaff(const QList<QJsonObject>& staff) {
    // The first callback builds a card for a record's id, the second writes a record into a card.
    // What changes with the data belongs in the second.
    m_rows.sync(
        staff, [this](const QJsonObject& record) { return makeRow(m_rows.idOf(record)); },
        [](WorkbenchCard* row, const QJsonObject& member) {
            row->setProperty(kStaffProperty, member);
            const bool enabled = staffEnabled(member);
            row->setTitle(member.value(QStringLiteral("display_name")).toString());
            row->setSubtitle(QStringLiteral("@") +
                             member.value(QStringLiteral("username")).toString() +
                             QStringLiteral(" · ") +
                             (enabled ? QStringLiteral("启用") : QStringLiteral("停用")));
            // The name must match the one given in makeRow; otherwise findChild returns null and
            // the calls below dereference it.
            auto* toggle = row->findChild<QToolButton*>(QStringLiteral("toggleStaffButton"));
            // The subtitle tells the state and the button the opposite action: an enabled member
            // "li" reads "@li · 启用" and gets a pause button labelled "停用".
            const QString tip = enabled ? QStringLiteral("停用") : QStringLiteral("启用");
            toggle->setToolTip(tip);
            toggle->setAccessibleName(tip);
            toggle->setIcon(lineIcon(enabled ? LineIcon::Pause : LineIcon::Play, theme::kText));
        });
    m_empty->setVisible(staff.isEmpty());
}

} // namespace yvn
