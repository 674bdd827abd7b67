/*
 * Draws one checkable navigation button: an icon in a pill-shaped indicator, a label below it and
 * a count badge at the icon's corner. setDestination copies the data into the widget's text,
 * tooltip and accessibility fields, and paintEvent draws everything from that state, the checked
 * flag, hover and focus. The size hints and the painting share the same indicator height, gap and
 * font metrics, so they must be changed together.
 */
#include "ui/nav_destination_button.h"

#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace yvn {

namespace {
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 32;
constexpr int kIconSize = 24;
} // namespace

NavDestinationButton::NavDestinationButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Clicks do not take the focus, so the focus ring appears for keyboard users and not after a
    // mouse press.
    setFocusPolicy(Qt::TabFocus);
    setFont(theme::font(theme::TextStyle::BodySmall));
}

void NavDestinationButton::setDestination(const NavDestination& destination) {
    // Lets callers pass the destination on every refresh without causing a new layout or repaint.
    if (destination == m_destination)
        return;
    m_destination = destination;
    setObjectName(destination.role);
    setText(destination.label);
    setAccessibleName(destination.label);
    setAccessibleDescription(
        destination.badge > 0 ? QStringLiteral("%1 条未读").arg(destination.badge) : QString());
    // Both setters build the tooltip from the stored label and hint, so they can be called in
    // either order.
    setToolTip(m_shortcutHint.isEmpty()
                   ? destination.label
                   : QStringLiteral("%1（%2）").arg(destination.label, m_shortcutHint));
    // The width hint depends on the label.
    updateGeometry();
    update();
}

void NavDestinationButton::setShortcutHint(const QString& keys) {
    m_shortcutHint = keys;
    setToolTip(keys.isEmpty() ? m_destination.label
                              : QStringLiteral("%1（%2）").arg(m_destination.label, keys));
}

QString NavDestinationButton::badgeText() const {
    return m_destination.badge > 0 ? QString::number(m_destination.badge) : QString();
}

QSize NavDestinationButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A label 40 wide gives 56 + 16 = 72; one 80 wide gives 96.
    const int width = qMax(kIndicatorWidth, metrics.horizontalAdvance(text())) + 16;
    return {qMax(width, 72), kIndicatorHeight + 4 + metrics.height() + 12};
}

QSize NavDestinationButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {kIndicatorWidth, kIndicatorHeight + 4 + metrics.height() + 8};
}

void NavDestinationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int contentHeight = kIndicatorHeight + 4 + metrics.height();
    // Centres the indicator, the gap of 4 and the label as one block.
    const int top = (height() - contentHeight) / 2;
    const QRectF indicator((width() - kIndicatorWidth) / 2.0, top, kIndicatorWidth,
                           kIndicatorHeight);

    const bool selected = isChecked();
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::kRailIndicator);
        painter.drawRoundedRect(indicator, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    } else if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        QColor hover = theme::kRailIndicator;
        hover.setAlphaF(0.45);
        painter.setBrush(hover);
        painter.drawRoundedRect(indicator, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    }

    if (hasFocus()) {
        // The keyboard's place: a ring around the whole destination, also when selected.
        painter.setPen(QPen(theme::kPrimary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }

    const QColor color = selected ? theme::kRailSelected : theme::kRailUnselected;
    // The icon is centred in the indicator, 16 in from its left and 4 from its top.
    const QRectF iconRect(indicator.center().x() - kIconSize / 2.0,
                          indicator.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    paintLineIcon(painter, m_destination.icon, iconRect, color);

    QFont labelFont = font();
    labelFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(color);
    const QRectF labelRect(0, indicator.bottom() + 4, width(), metrics.height());
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, text());

    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont badgeFont = font();
        badgeFont.setPointSizeF(8);
        badgeFont.setWeight(QFont::DemiBold);
        const QFontMetrics badgeMetrics(badgeFont);
        const qreal h = 16;
        // One digit gets a circle of 16; wider text stretches it to a pill, so 12 of text gives
        // 20.
        const qreal w = qMax(h, badgeMetrics.horizontalAdvance(badge) + 8.0);
        // Overlaps the icon's right edge by 6 and rises 5 above its top, so longer counts grow to
        // the right, away from the icon.
        const QRectF box(iconRect.right() - 6, iconRect.top() - 5, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::kBadge);
        painter.drawRoundedRect(box, h / 2, h / 2);
        painter.setFont(badgeFont);
        painter.setPen(theme::kOnPrimary);
        painter.drawText(box, Qt::AlignCenter, badge);
    }
}

} // namespace yvn
