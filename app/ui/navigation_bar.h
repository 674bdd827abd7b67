#pragma once

#include "app_export.h"
#include "ui/nav_destination.h"

#include <QWidget>
#include <functional>

class QBoxLayout;

namespace yvn {

class NavDestinationButton;

// The navigation destinations, as a side rail (vertical) or a bottom bar (horizontal).
// Choosing a destination calls the selection action with its index; the selected index
// is whatever the state says, set through setSelectedIndex.
class YVN_APP_EXPORT NavigationBar : public QWidget {
    Q_OBJECT
public:
    NavigationBar(Qt::Orientation orientation, std::function<void(int)> onSelect,
                  QWidget* parent = nullptr);
    // Reuses the buttons; only changed ones repaint.
    void setDestinations(const NavDestinations& destinations);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    QList<NavDestinationButton*> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    std::function<void(int)> m_onSelect;
    QBoxLayout* m_layout;
    QList<NavDestinationButton*> m_buttons;
    int m_selected = -1;
};

} // namespace yvn
