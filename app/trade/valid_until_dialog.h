#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QDialog>

class QCalendarWidget;
class QTimeEdit;

namespace yvn {

// The date and the time a quote stays valid until: a calendar from today to 1 January ten
// years on, then the time of day (local time).
class YVN_APP_EXPORT ValidUntilDialog : public QDialog {
    Q_OBJECT
public:
    explicit ValidUntilDialog(const QDateTime& now, QWidget* parent = nullptr);
    QDateTime chosen() const;

private:
    QCalendarWidget* m_calendar;
    QTimeEdit* m_time;
};

} // namespace yvn
