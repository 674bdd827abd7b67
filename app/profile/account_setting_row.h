#pragma once

#include "app_export.h"
#include "ui/line_icon.h"

#include <QAbstractButton>

namespace yvn {

// A settings row of the account pages: the icon at the left, the title, a chevron at the
// right; the whole row is the button.
class YVN_APP_EXPORT AccountSettingRow : public QAbstractButton {
    Q_OBJECT
public:
    AccountSettingRow(const QString& title, LineIcon icon, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    LineIcon m_icon;
    bool m_hovered = false;
};

} // namespace yvn
