/*
 * Keeps a column or row of destination buttons in step with a list of destinations and one
 * selected index. A click selects nothing by itself: it reports the button's index through the
 * callback, and the highlight moves when setSelectedIndex is called. Buttons are reused from one
 * list to the next, so a button's index is its place in m_buttons.
 */
#include "ui/navigation_bar.h"

#include "ui/nav_destination_button.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QPainter>

namespace yvn {

NavigationBar::NavigationBar(Qt::Orientation orientation, std::function<void(int)> onSelect,
                             QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_onSelect(std::move(onSelect)) {
    const bool rail = orientation == Qt::Vertical;
    setObjectName(rail ? QStringLiteral("navigationRail") : QStringLiteral("bottomNavigationBar"));
    setAccessibleName(QStringLiteral("导航"));
    m_layout = new QBoxLayout(rail ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    if (rail) {
        m_layout->setContentsMargins(8, 12, 8, 12);
        m_layout->setSpacing(8);
        // The stretch stays the last item, with the rail's buttons inserted before it, so they
        // gather at the top.
        m_layout->addStretch(1);
        setFixedWidth(88);
    } else {
        m_layout->setContentsMargins(4, 6, 4, 6);
        m_layout->setSpacing(0);
        setFixedHeight(80);
    }
}

void NavigationBar::setDestinations(const NavDestinations& destinations) {
    const bool rail = m_orientation == Qt::Vertical;
    while (m_buttons.size() < destinations.size()) {
        auto* button = new NavDestinationButton(this);
        // The captured index stays right for the button's whole life, because buttons are added
        // and removed only at the end of m_buttons.
        const int index = static_cast<int>(m_buttons.size());
        connect(button, &QAbstractButton::clicked, this, [this, index, button] {
            // The state decides what is selected; undo the button's own toggle.
            button->setChecked(index == m_selected);
            if (m_onSelect)
                m_onSelect(index);
        });
        if (rail)
            m_layout->insertWidget(static_cast<int>(m_buttons.size()), button, 0, Qt::AlignHCenter);
        else
            m_layout->addWidget(button, 1);
        m_buttons.append(button);
    }
    // Deleting a button also takes it out of the layout, so the two stay in step.
    while (m_buttons.size() > destinations.size())
        delete m_buttons.takeLast();
    for (int i = 0; i < destinations.size(); ++i) {
        // Ctrl+1 … Ctrl+5 choose the destinations in this order (see PageFrame).
        m_buttons[i]->setShortcutHint(i < 5 ? QStringLiteral("Ctrl+%1").arg(i + 1) : QString());
        m_buttons[i]->setDestination(destinations[i]);
    }
    // Buttons just added need their checked state too. An index without a button, such as the
    // initial -1, leaves them all unchecked.
    setSelectedIndex(m_selected);
}

void NavigationBar::setSelectedIndex(int index) {
    m_selected = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::kRailBackground);
    if (m_orientation == Qt::Horizontal) {
        // A hairline separates the bar from the content above it.
        painter.fillRect(QRect(0, 0, width(), 1), theme::kRailIndicator);
    }
}

} // namespace yvn
