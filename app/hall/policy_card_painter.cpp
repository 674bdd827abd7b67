/*
 * Measures and paints policy cards with one set of fonts and gaps. policyCardHeight measures a
 * single card, PolicyCardHeights reaches the same sum for list rows from stored parts, and
 * paintPolicyCard draws downwards in the order in which those parts add up. A change to a gap or a
 * row has to be made in all three, or the text will be cut off or leave a hole.
 */
#include "hall/policy_card_painter.h"

#include "hall/policy_services.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QPainter>

namespace yvn {

namespace {

constexpr int kPadding = 12;
constexpr int kTagGap = 6;

QFont titleFont() {
    QFont font = theme::font(theme::TextStyle::BodyMedium);
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont smallFont() {
    return theme::font(theme::TextStyle::BodySmall);
}

int tagHeight() {
    return QFontMetrics(smallFont()).height() + 4;
}

} // namespace

PolicyCardData PolicyCardData::from(const QJsonObject& item, bool guest) {
    return PolicyCardData{recordText(item, QStringLiteral("title")),
                          recordText(item, QStringLiteral("category")),
                          recordText(item, QStringLiteral("region")),
                          recordText(item, QStringLiteral("source_name")),
                          policyDate(item),
                          guest};
}

namespace {

// Guests give up 20 at the right for the lock, which takes a gap of 4 and an icon of 14. A card
// 400 wide leaves 400 - 24 = 376 for the title, or 356 for a guest.
qreal titleWidth(const PolicyCardData& card, qreal cardWidth) {
    const qreal lockSpace = card.guest ? 20 : 0;
    return cardWidth - 2 * kPadding - lockSpace;
}

// Counts at least one line, so a card with an empty title keeps the height of a title row.
int titleLineCount(const PolicyCardData& card, qreal cardWidth) {
    return qMax<int>(
        1, int(elidedLines(card.title, titleFont(), titleWidth(card, cardWidth), 2).size()));
}

// Measuring and painting both ask this, so they agree on whether the tag row takes up space.
bool hasTags(const PolicyCardData& card) {
    return !card.category.isEmpty() || !card.region.isEmpty();
}

} // namespace

// With a title line spacing of 20, a guest card with a two-line title is 24 + 40 + 1 = 65 high.
// Other cards add the tag row, if there is one, and the source line, which is counted even when
// its texts are empty.
int policyCardHeight(const PolicyCardData& card, int width) {
    const int lineSpacing = QFontMetrics(titleFont()).lineSpacing();
    int height = 2 * kPadding + titleLineCount(card, width) * lineSpacing;
    if (!card.guest) {
        if (hasTags(card))
            height += kTagGap + tagHeight();
        height += kTagGap + QFontMetrics(smallFont()).lineSpacing();
    }
    return height + 1; // the bottom rule
}

// The fonts are measured once here and kept for the object's life, so height() mostly adds up
// stored numbers.
PolicyCardHeights::PolicyCardHeights()
    : m_titleMetrics(titleFont()), m_lineSpacing(QFontMetrics(titleFont()).lineSpacing()),
      m_tagRow(kTagGap + tagHeight()), m_footer(kTagGap + QFontMetrics(smallFont()).lineSpacing()) {
}

int PolicyCardHeights::height(const PolicyCardData& card, int width) {
    int height = 2 * kPadding + titleLines(card.title, titleWidth(card, width)) * m_lineSpacing;
    if (!card.guest) {
        if (hasTags(card))
            height += m_tagRow;
        height += m_footer;
    }
    return height + 1;
}

int PolicyCardHeights::titleLines(const QString& title, qreal width) {
    if (title.isEmpty() || width <= 0)
        return 1;
    // Up to five widths are kept; a sixth empties the cache first. This has to happen before the
    // reference below is taken, since clearing would leave it dangling.
    if (m_lines.size() > 4 && !m_lines.contains(int(width)))
        m_lines.clear(); // widths the list no longer has
    // The title width is a whole number here, so the cast loses nothing. Guest cards land under a
    // key 20 smaller than other cards of the same width.
    auto& atWidth = m_lines[int(width)];
    if (const auto found = atWidth.constFind(title); found != atWidth.cend())
        return *found;
    const int lines = plainlyFits(title, width)
                          ? 1
                          : qMax<int>(1, int(elidedLines(title, titleFont(), width, 2).size()));
    atWidth.insert(title, quint8(lines));
    return lines;
}

// True means the title surely takes one line; false only means that this is not proven, and
// titleLines then does the full layout.
bool PolicyCardHeights::plainlyFits(const QString& title, qreal width) {
    // The sum of the characters' own advances, for scripts whose shaping leaves them as they
    // are; kerning and ligatures move it by a little, hence the margin. Anything else (line
    // breaks, marks, surrogates, joined scripts) is laid out for real.
    qreal sum = 0;
    for (const QChar ch : title) {
        if (ch.isSurrogate() || !ch.isPrint() || ch.isMark())
            return false;
        const QChar::Script script = ch.script();
        if (script != QChar::Script_Common && script != QChar::Script_Latin &&
            script != QChar::Script_Han)
            return false;
        // One UTF-16 unit is enough as the key, because surrogates were turned away above.
        auto found = m_advances.constFind(ch.unicode());
        if (found == m_advances.cend())
            found = m_advances.insert(ch.unicode(), m_titleMetrics.horizontalAdvance(ch));
        sum += *found;
        // For a width of 376, a sum of 340 passes (340 * 1.05 + 4 = 361), while 360 gives 382 and
        // goes to the full layout.
        if (sum * 1.05 + 4 > width)
            return false;
    }
    return true;
}

void paintPolicyCard(QPainter& painter, const QRect& rect, const PolicyCardData& card,
                     bool hovered) {
    // The list hands in its own painter for row after row, so each way out of this function must
    // restore it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, hovered ? theme::kPolicyCard : theme::kSurface);
    painter.setPen(theme::kPolicyRule);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    const qreal left = rect.left() + kPadding;
    const qreal width = titleWidth(card, rect.width());
    qreal y = rect.top() + kPadding;
    painter.setFont(title);
    painter.setPen(theme::kText);
    const QStringList lines = elidedLines(card.title, title, width, 2);
    qreal lastRight = left;
    for (const QString& line : lines) {
        painter.drawText(QRectF(left, y, width, titleMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        lastRight = left + titleMetrics.horizontalAdvance(line);
        y += titleMetrics.lineSpacing();
    }
    if (card.guest) {
        // y already stands below the last title line, so step back one line to centre the lock
        // beside the end of the text.
        const qreal lineTop = y - titleMetrics.lineSpacing();
        paintLineIcon(
            painter, LineIcon::Lock,
            QRectF(lastRight + 4, lineTop + (titleMetrics.lineSpacing() - 14) / 2, 14, 14),
            theme::kPolicyLock);
        painter.restore();
        return;
    }
    y += kTagGap;

    const QFont small = smallFont();
    const QFontMetricsF smallMetrics(small);
    painter.setFont(small);
    qreal x = left;
    for (const QString& tag : {card.category, card.region}) {
        if (tag.isEmpty())
            continue;
        // The box is 12 wider than its text, 6 on each side. A missing tag is skipped without a
        // gap, so a lone region starts at the left edge.
        const QRectF box(x, y, smallMetrics.horizontalAdvance(tag) + 12, tagHeight());
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::kPrimaryContainer);
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(theme::kSecondary);
        painter.drawText(box, Qt::AlignCenter, tag);
        x = box.right() + 6;
    }
    if (hasTags(card))
        y += tagHeight() + kTagGap;
    painter.setPen(theme::kMutedText);
    // The date is drawn whole and the source is shortened to what remains: in a footer of 376 with
    // a date 80 wide, the source gets 376 - 84 - 8 = 284.
    const qreal dateWidth = smallMetrics.horizontalAdvance(card.date) + 4;
    const QRectF footer(left, y, rect.width() - 2 * kPadding, smallMetrics.lineSpacing());
    painter.drawText(
        footer.adjusted(0, 0, -dateWidth - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(card.source, Qt::ElideRight, footer.width() - dateWidth - 8));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, card.date);
    painter.restore();
}

} // namespace yvn
