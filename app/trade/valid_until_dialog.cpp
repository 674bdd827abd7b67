/*
 * Lets the user pick a calendar day and a time of day, both starting at the moment passed in. The
 * two buttons only accept or reject; the caller checks that result and then reads `chosen()`,
 * which combines the two fields.
 */
#include "trade/valid_until_dialog.h"

#include "trade/trade_look.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace yvn {

ValidUntilDialog::ValidUntilDialog(const QDateTime& now, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("validUntilDialog"));
    setWindowTitle(QStringLiteral("报价有效至"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("validUntilCalendar"));
    m_calendar->setAccessibleName(QStringLiteral("有效日期"));
    m_calendar->setMinimumDate(now.date());
    // A dialog opened on 2025-06-15 allows days up to 2035-01-01.
    m_calendar->setMaximumDate(QDate(now.date().year() + 10, 1, 1));
    m_calendar->setSelectedDate(now.date());
    column->addWidget(m_calendar);
    // Seconds are dropped, since the field shows only hours and minutes: 14:37:52 starts as
    // 14:37:00.
    m_time = new QTimeEdit(QTime(now.time().hour(), now.time().minute()), this);
    m_time->setObjectName(QStringLiteral("validUntilTime"));
    m_time->setAccessibleName(QStringLiteral("有效时间"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(m_time);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = trade::button(QStringLiteral("取消"), QStringLiteral("validUntilCancelButton"),
                                 this, trade::ButtonKind::Text);
    auto* ok = trade::button(QStringLiteral("确定"), QStringLiteral("validUntilOkButton"), this,
                             trade::ButtonKind::Filled);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QDateTime ValidUntilDialog::chosen() const {
    // No time zone is given, so Qt takes the picked values as local time. The fields are read
    // live, so a value comes back even after a rejection.
    return QDateTime(m_calendar->selectedDate(), m_time->time());
}

} // namespace yvn
