/*
 * Draws a clickable row by hand on top of QAbstractButton, which supplies the click and keyboard
 * handling. The size hints and paintEvent rest on the same sums of padding, icon and gap, so a
 * change to the geometry must be made in all of them. The enter and leave events record hovering
 * in m_hovered and ask for a repaint, which reads it.
 */
#include "profile/account_setting_row.h"

#include "ui/theme.h"

#include <QPainter>

namespace yvn {

namespace {
constexpr int kIconSize = 20;
constexpr int kRowHeight = 52;
constexpr int kPadding = 16;
} // namespace

AccountSettingRow::AccountSettingRow(const QString& title, LineIcon icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::font(theme::TextStyle::BodyLarge));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AccountSettingRow::sizeHint() const {
    // Two paddings, two icons and two gaps of 16 make 104 pixels, plus the full title. A font
    // taller than 28 pixels raises the row above its usual 52.
    return {kPadding * 2 + kIconSize * 2 + 32 + fontMetrics().horizontalAdvance(text()),
            qMax(kRowHeight, fontMetrics().height() + 24)};
}

QSize AccountSettingRow::minimumSizeHint() const {
    // Leaving out the title's width lets the row shrink below its text, which paintEvent then
    // elides.
    return {kPadding * 2 + kIconSize * 2 + 32, sizeHint().height()};
}

void AccountSettingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || hasFocus() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::kPrimaryContainer);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const QColor color = isEnabled() ? theme::kText : theme::kMutedText;
    const qreal middle = height() / 2.0;
    paintLineIcon(painter, m_icon, QRectF(kPadding, middle - kIconSize / 2.0, kIconSize, kIconSize),
                  color);
    paintLineIcon(
        painter, LineIcon::Chevron,
        QRectF(width() - kPadding - kIconSize, middle - kIconSize / 2.0, kIconSize, kIconSize),
        theme::kMutedText);
    painter.setPen(color);
    painter.setFont(font());
    // The text starts at 16 + 20 + 16 = 52 and leaves as much at the right for the chevron, so a
    // row 300 wide gives the title 196 pixels.
    const QRect textRect(kPadding + kIconSize + 16, 0, width() - 2 * (kPadding + kIconSize + 16),
                         height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void AccountSettingRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AccountSettingRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace yvn
