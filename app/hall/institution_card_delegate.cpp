/*
 * Draws an institution row directly with the painter, without a widget per row. The name comes
 * from the display role and the second text from SubtitleRole of InstitutionGroupModel. The size
 * hint and the painting use the same margins, fonts and gaps, so a change to one must be made in
 * the other.
 */
#include "hall/institution_card_delegate.h"

#include "hall/institution_group_model.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPen>

namespace yvn {

namespace {
constexpr int kMargin = 4;
constexpr int kPadding = 12;
constexpr int kAvatar = 40;
} // namespace

// Room for two subtitle lines is reserved even when one is enough, so rows share one height. With
// line spacings of 24 and 16 that is 8 + 24 + 24 + 4 + 32 = 92.
QSize InstitutionCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const QFontMetrics title(theme::font(theme::TextStyle::TitleMedium));
    const QFontMetrics small(theme::font(theme::TextStyle::BodySmall));
    return QSize(320,
                 2 * kMargin + 2 * kPadding + title.lineSpacing() + 4 + 2 * small.lineSpacing());
}

void InstitutionCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The view uses one painter for many rows, so pen, brush and font are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0, kMargin, 0, -kMargin);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(focused ? QPen(theme::kPrimary, 2) : QPen(Qt::NoPen));
    painter->setBrush(hovered || focused ? theme::kPrimaryContainer : theme::kCard);
    // The focus pen is 2 wide and centred on the edge, so the inset of 1 keeps the outline inside
    // the card.
    painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 12, 12);
    painter->setPen(Qt::NoPen);

    const QRectF avatar(card.left() + kPadding, card.center().y() - kAvatar / 2.0, kAvatar,
                        kAvatar);
    painter->setBrush(theme::kBanner);
    painter->drawEllipse(avatar);
    paintLineIcon(*painter, LineIcon::Building, avatar.adjusted(9, 9, -9, -9), theme::kPrimary);
    paintLineIcon(*painter, LineIcon::Chevron,
                  QRectF(card.right() - kPadding - 18, card.center().y() - 9, 18, 18),
                  theme::kMutedText);

    const qreal textLeft = avatar.right() + 12;
    // The 24 covers the 18 wide chevron and a gap of 6. For a card from 0 to 320, text starts at
    // 64 and is 220 wide.
    const qreal textWidth = card.right() - kPadding - 24 - textLeft;
    const QFont titleFont = theme::font(theme::TextStyle::TitleMedium);
    const QFont smallFont = theme::font(theme::TextStyle::BodySmall);
    const QFontMetricsF titleMetrics(titleFont);
    qreal y = card.top() + kPadding;
    painter->setFont(titleFont);
    painter->setPen(theme::kText);
    painter->drawText(
        QRectF(textLeft, y, textWidth, titleMetrics.lineSpacing()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    y += titleMetrics.lineSpacing() + 4;
    painter->setFont(smallFont);
    painter->setPen(theme::kMutedText);
    const qreal smallSpacing = QFontMetricsF(smallFont).lineSpacing();
    const QString subtitle = index.data(InstitutionGroupModel::SubtitleRole).toString();
    // The limit of two lines matches the height reserved in sizeHint.
    for (const QString& line : elidedLines(subtitle, smallFont, textWidth, 2)) {
        painter->drawText(QRectF(textLeft, y, textWidth, smallSpacing),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += smallSpacing;
    }
    painter->restore();
}

} // namespace yvn
