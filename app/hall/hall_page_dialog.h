#pragma once

#include "app_export.h"

#include <QDialog>

class QLabel;
class QVBoxLayout;

namespace yvn {

// A full page pushed over the window: a top bar with "返回" and the title, then a scrolling
// body at most `maxContentWidth` wide. Closing it rejects the dialog.
class YVN_APP_EXPORT HallPageDialog : public QDialog {
    Q_OBJECT
public:
    HallPageDialog(const QString& title, int maxContentWidth, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_body;
};

} // namespace yvn
