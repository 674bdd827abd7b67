#pragma once

#include "app_export.h"
#include "ui/nav_destination.h"

#include <QAbstractButton>

namespace yvn {

// One destination of the navigation rail or the bottom bar: the icon on a pill-shaped
// selection indicator, the label below, and a number badge over the icon.
class YVN_APP_EXPORT NavDestinationButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NavDestinationButton(QWidget* parent = nullptr);
    void setDestination(const NavDestination& destination);
    const NavDestination& destination() const { return m_destination; }
    // The keys that select this destination, named in its tooltip ("Ctrl+1").
    void setShortcutHint(const QString& keys);
    int badge() const { return m_destination.badge; }
    // The badge text as drawn: the count in decimal, or empty at 0.
    QString badgeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shortcutHint;
    NavDestination m_destination;
};

} // namespace yvn
