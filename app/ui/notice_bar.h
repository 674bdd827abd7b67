#pragma once

#include "app_export.h"

#include <QFrame>

class QLabel;
class QTimer;

namespace yvn {

// The transient bar at the bottom of the main window: one message at a time; a new
// message replaces the shown one.
class YVN_APP_EXPORT NoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent = nullptr);
    void showMessage(const QString& text, int milliseconds = 4000);
    QString text() const;
    // Keeps the bar at the bottom centre of its parent.
    void reposition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
    QTimer* m_timer;
};

} // namespace yvn
