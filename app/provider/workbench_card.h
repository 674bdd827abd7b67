#pragma once

#include "app_export.h"

#include "ui/line_icon.h"

#include <QFrame>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace yvn {

// A row card of the workbench: an optional icon, a title, a subtitle and, at the end, an
// optional trailing arrow. When tappable, a click or Space/Enter on it emits `activated`.
class YVN_APP_EXPORT WorkbenchCard : public QFrame {
    Q_OBJECT
public:
    WorkbenchCard(const QString& objectName, std::optional<LineIcon> icon, bool tappable,
                  QWidget* parent = nullptr);
    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    QString title() const;
    QString subtitle() const;
    // An icon button at the end of the row (tooltip and accessible name `tip`).
    QToolButton* addAction(LineIcon icon, const QString& tip, const char* name);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QHBoxLayout* m_row;
    bool m_tappable;
};

// An icon-only tool button with its tooltip as accessible name.
QToolButton* workbenchToolButton(LineIcon icon, const QString& tip, const char* name,
                                 QWidget* parent);

} // namespace yvn
